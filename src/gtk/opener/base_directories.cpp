// SPDX-License-Identifier: MIT
#include "opener/base_directories.hpp"

#include <glib.h>

#include <utility>

namespace quillbox::opener {
namespace {

// Maps variable names such as "HOME" or "APPCONFIG" to directories reported by GLib.
// system_base_directories returns a function that compares the name, case-sensitively, with a
// fixed list and builds the path on each call. An unknown name, a null or empty directory, or an
// empty application identifier for the APP names gives nullopt instead of a partial path. Whether
// the directory exists is not checked.
std::optional<std::string> text(const char* value) {
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// GLib returns null for a user directory that is not configured, which text() turns into nullopt.
std::optional<std::string> special(GUserDirectory directory) { return text(g_get_user_special_dir(directory)); }

// "/data", "app" and "logs" give "/data/app/logs"; without a tail the result is "/data/app".
std::optional<std::string> joined(const char* base, const std::string& name, const char* tail = nullptr) {
  if (base == nullptr || *base == '\0' || name.empty()) return std::nullopt;
  std::string out = std::string(base) + "/" + name;
  if (tail) out += std::string("/") + tail;
  return out;
}

}  // namespace

BaseDirectoryResolver system_base_directories(std::string app_identifier) {
  // The function owns its copy of the identifier, so it can outlive this call.
  return [identifier = std::move(app_identifier)](std::string_view variable) -> std::optional<std::string> {
    if (variable == "HOME") return text(g_get_home_dir());
    if (variable == "TEMP") return text(g_get_tmp_dir());
    if (variable == "CONFIG") return text(g_get_user_config_dir());
    if (variable == "DATA" || variable == "LOCALDATA") return text(g_get_user_data_dir());
    if (variable == "CACHE") return text(g_get_user_cache_dir());
    if (variable == "AUDIO") return special(G_USER_DIRECTORY_MUSIC);
    if (variable == "DESKTOP") return special(G_USER_DIRECTORY_DESKTOP);
    if (variable == "DOCUMENT") return special(G_USER_DIRECTORY_DOCUMENTS);
    if (variable == "DOWNLOAD") return special(G_USER_DIRECTORY_DOWNLOAD);
    if (variable == "PICTURE") return special(G_USER_DIRECTORY_PICTURES);
    if (variable == "PUBLIC") return special(G_USER_DIRECTORY_PUBLIC_SHARE);
    if (variable == "TEMPLATE") return special(G_USER_DIRECTORY_TEMPLATES);
    if (variable == "VIDEO") return special(G_USER_DIRECTORY_VIDEOS);
    if (variable == "APPCONFIG") return joined(g_get_user_config_dir(), identifier);
    if (variable == "APPDATA" || variable == "APPLOCALDATA") return joined(g_get_user_data_dir(), identifier);
    if (variable == "APPCACHE") return joined(g_get_user_cache_dir(), identifier);
    if (variable == "APPLOG") return joined(g_get_user_data_dir(), identifier, "logs");
    return std::nullopt;
  };
}

}  // namespace quillbox::opener
