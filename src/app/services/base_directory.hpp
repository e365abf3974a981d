// SPDX-License-Identifier: MIT
#pragma once
// The well-known folders a page can ask for by number, and how they are found.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "app/services/path_rules.hpp"

namespace quillbox::app::services {

// The numbers are the page's wire values.
enum class BaseDirectory : std::uint16_t {
  audio = 1,
  cache,
  config,
  data,
  local_data,
  document,
  download,
  picture,
  public_share,
  video,
  resource,
  temp,
  app_config,
  app_data,
  app_local_data,
  app_cache,
  app_log,
  desktop,
  executable,
  font,
  home,
  runtime,
  template_dir,
};

// Nothing for a number outside the list. Thread: any.
std::optional<BaseDirectory> base_directory_from_number(std::uint64_t number) noexcept;

// The user's own folders that the others derive from; a lookup answers nothing for a folder the
// system does not have. Only the plain kinds are asked for (never the app_* ones).
// Thread: any.
using FolderLookup = std::function<std::optional<std::string>(BaseDirectory)>;

// The current user's folders on this system, looked up at each call.
FolderLookup system_folder_lookup();

// The folder for `directory`: the app_* kinds are the data, config, local data and cache
// folders joined with `identifier`, and the log folder is the local data one joined with
// `identifier` and "logs". Fails with "unknown path" when the system has no such folder.
// Thread: any.
result<std::string> resolve_base_directory(BaseDirectory directory, const FolderLookup& lookup,
                                           const std::string& identifier, PathStyle style);

// The folder a path-scope variable names ("HOME", "DOWNLOAD", "APPDATA", ... without the "$"):
// AUDIO, CACHE, CONFIG, DATA, LOCALDATA, DESKTOP, DOCUMENT, DOWNLOAD, PICTURE, PUBLIC, TEMPLATE,
// VIDEO, HOME, TEMP, APPCONFIG, APPDATA, APPLOCALDATA, APPCACHE, APPLOG. Nothing for another
// name. Thread: any.
std::optional<BaseDirectory> base_directory_from_variable(std::string_view variable) noexcept;

// Scope variables resolved to the same folders the page gets by number, looked up at each call;
// nothing for an unknown name or a folder the system does not have. Thread: any.
using ScopeVariableResolver = std::function<std::optional<std::string>(std::string_view variable)>;
ScopeVariableResolver scope_variable_resolver(FolderLookup lookup, std::string identifier, PathStyle style);

}  // namespace quillbox::app::services
