// SPDX-License-Identifier: MIT
#include <glib.h>

#include <cstdlib>

#include "host/process.hpp"
#include "app/services/base_directory.hpp"

namespace quillbox::app::services {
namespace {

// Finds the user's standard folders by asking GLib, the environment or the path of the running
// executable. lookup() maps each BaseDirectory value to one of these sources, and the helpers turn
// a missing or unusable value into nullopt, so callers do not get an empty path from them. The
// folders are neither created nor checked here, so a returned path may not exist.
std::optional<std::string> text(const char* value) {
  if (!value || *value == '\0') return std::nullopt;
  return std::string(value);
}

// GLib can return null for a folder that the user's XDG settings do not define; that becomes
// nullopt.
std::optional<std::string> special(GUserDirectory which) { return text(g_get_user_special_dir(which)); }

std::optional<std::string> environment_folder(const char* name) {
  const char* value = std::getenv(name);
  // XDG variables must hold absolute paths; anything else is ignored as the base-directory rules ask.
  if (!value || value[0] != '/') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> lookup(BaseDirectory directory) {
  switch (directory) {
    case BaseDirectory::audio: return special(G_USER_DIRECTORY_MUSIC);
    case BaseDirectory::cache: return text(g_get_user_cache_dir());
    case BaseDirectory::config: return text(g_get_user_config_dir());
    case BaseDirectory::data:
    case BaseDirectory::local_data: return text(g_get_user_data_dir());
    case BaseDirectory::document: return special(G_USER_DIRECTORY_DOCUMENTS);
    case BaseDirectory::download: {
      // Without the user's folder list GLib knows no download folder; the web view saves to
      // ~/Downloads then, and the page must be told the same folder.
      if (auto folder = special(G_USER_DIRECTORY_DOWNLOAD)) return folder;
      auto home = text(g_get_home_dir());
      if (!home) return std::nullopt;
      return join({*home, "Downloads"}, PathStyle::posix);
    }
    case BaseDirectory::picture: return special(G_USER_DIRECTORY_PICTURES);
    case BaseDirectory::public_share: return special(G_USER_DIRECTORY_PUBLIC_SHARE);
    case BaseDirectory::video: return special(G_USER_DIRECTORY_VIDEOS);
    case BaseDirectory::desktop: return special(G_USER_DIRECTORY_DESKTOP);
    case BaseDirectory::template_dir: return special(G_USER_DIRECTORY_TEMPLATES);
    case BaseDirectory::home: return text(g_get_home_dir());
    case BaseDirectory::temp: return text(g_get_tmp_dir());
    case BaseDirectory::runtime: return environment_folder("XDG_RUNTIME_DIR");
    case BaseDirectory::executable: {
      if (auto bin = environment_folder("XDG_BIN_HOME")) return bin;
      auto data = text(g_get_user_data_dir());
      if (!data) return std::nullopt;
      return join({*data, "..", "bin"}, PathStyle::posix);
    }
    case BaseDirectory::font: {
      auto data = text(g_get_user_data_dir());
      if (!data) return std::nullopt;
      return join({*data, "fonts"}, PathStyle::posix);
    }
    case BaseDirectory::resource: {
      auto executable = host::current_executable();
      if (!executable) return std::nullopt;
      return executable->parent_path().string();
    }
    default: return std::nullopt;
  }
}

}  // namespace

FolderLookup system_folder_lookup() { return &lookup; }

}  // namespace quillbox::app::services
