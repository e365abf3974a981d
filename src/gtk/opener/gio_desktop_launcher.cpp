// SPDX-License-Identifier: MIT
// The desktop's default handlers through GIO, and the file manager on the session bus.

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

#include "gtk/glib_owned.hpp"
#include "opener/desktop_launcher.hpp"

namespace quillbox::opener {
namespace {

// A bus call that no file manager answers within this time falls back to opening the folder.
constexpr int show_items_timeout_ms = 10'000;

std::string error_text(const GError* error, const char* fallback) {
  return error && error->message ? std::string(error->message) : std::string(fallback);
}

std::string file_uri(const std::string& path) {
  const glib::object<GFile> file(g_file_new_for_path(path.c_str()));
  const glib::text uri(g_file_get_uri(file.get()));
  return uri ? std::string(uri.get()) : std::string();
}

result<void> launch_default_for_uri(const std::string& uri) {
  glib::error error;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, glib::out(error))) {
    return fail(error_text(error.get(), "no default program for this address"));
  }
  return {};
}

bool file_manager_shows(GDBusConnection* bus, const RevealGroup& group) {
  std::vector<std::string> uris;
  uris.reserve(group.items.size());
  for (const auto& item : group.items) uris.push_back(file_uri(item));
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const auto& uri : uris) g_variant_builder_add(&list, "s", uri.c_str());
  const glib::variant reply(g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
      g_variant_new("(ass)", &list, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, show_items_timeout_ms, nullptr, nullptr));
  return reply != nullptr;
}

class GioDesktopLauncher final : public DesktopLauncher {
 public:
  result<void> open_default(std::string_view target, TargetKind kind) override {
    const std::string text(target);
    if (kind == TargetKind::url) return launch_default_for_uri(text);
    // Always a path, never read as an address: "name:x.txt" is a file in the working
    // directory, whatever its prefix looks like. Relative paths resolve against that folder.
    const glib::object<GFile> file(g_file_new_for_path(text.c_str()));
    const glib::text uri(g_file_get_uri(file.get()));
    if (!uri) return fail("cannot turn the path into a file address");
    return launch_default_for_uri(uri.get());
  }

  result<void> open_with(std::string_view program, std::string_view target) override {
    const std::string program_text(program);
    const std::string target_text(target);
    // Exactly two argv entries: the target reaches the program as one argument and nothing
    // in it is interpreted by a shell.
    gchar* argv[] = {const_cast<gchar*>(program_text.c_str()), const_cast<gchar*>(target_text.c_str()), nullptr};
    glib::error error;
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, glib::out(error))) {
      return fail(error_text(error.get(), "failed to start the program"));
    }
    return {};
  }

  result<void> show_items(const std::vector<RevealGroup>& groups) override {
    if (groups.empty()) return {};
    // The process-wide session connection: shared, thread-safe, kept for later calls.
    const glib::object<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    for (const auto& group : groups) {
      if (bus && file_manager_shows(bus.get(), group)) continue;
      if (auto opened = launch_default_for_uri(file_uri(group.parent)); !opened) return opened;
    }
    return {};
  }
};

}  // namespace

std::shared_ptr<DesktopLauncher> make_desktop_launcher() { return std::make_shared<GioDesktopLauncher>(); }

}  // namespace quillbox::opener
