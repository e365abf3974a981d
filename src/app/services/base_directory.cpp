// SPDX-License-Identifier: MIT
#include "app/services/base_directory.hpp"

namespace quillbox::app::services {

// Turns a page's folder number into a BaseDirectory, and a BaseDirectory into a path by asking the
// lookup for a plain folder and joining the application's own parts onto it.
std::optional<BaseDirectory> base_directory_from_number(std::uint64_t number) noexcept {
  // The enum has no gaps between audio and template_dir, so these two bounds admit exactly its
  // values; a kind added at either end must move the matching bound.
  if (number < static_cast<std::uint64_t>(BaseDirectory::audio) ||
      number > static_cast<std::uint64_t>(BaseDirectory::template_dir)) {
    return std::nullopt;
  }
  return static_cast<BaseDirectory>(number);
}

result<std::string> resolve_base_directory(BaseDirectory directory, const FolderLookup& lookup,
                                           const std::string& identifier, PathStyle style) {
  auto under = [&](BaseDirectory base, std::vector<std::string> rest) -> result<std::string> {
    auto folder = lookup(base);
    if (!folder || folder->empty()) return fail("unknown path");
    rest.insert(rest.begin(), *folder);
    return join(rest, style);
  };
  switch (directory) {
    case BaseDirectory::app_config: return under(BaseDirectory::config, {identifier});
    case BaseDirectory::app_data: return under(BaseDirectory::data, {identifier});
    case BaseDirectory::app_local_data: return under(BaseDirectory::local_data, {identifier});
    case BaseDirectory::app_cache: return under(BaseDirectory::cache, {identifier});
    case BaseDirectory::app_log: return under(BaseDirectory::local_data, {identifier, "logs"});
    default: return under(directory, {});
  }
}

std::optional<BaseDirectory> base_directory_from_variable(std::string_view variable) noexcept {
  struct Name {
    std::string_view variable;
    BaseDirectory directory;
  };
  static constexpr Name names[] = {
      {"AUDIO", BaseDirectory::audio},
      {"CACHE", BaseDirectory::cache},
      {"CONFIG", BaseDirectory::config},
      {"DATA", BaseDirectory::data},
      {"LOCALDATA", BaseDirectory::local_data},
      {"DESKTOP", BaseDirectory::desktop},
      {"DOCUMENT", BaseDirectory::document},
      {"DOWNLOAD", BaseDirectory::download},
      {"PICTURE", BaseDirectory::picture},
      {"PUBLIC", BaseDirectory::public_share},
      {"TEMPLATE", BaseDirectory::template_dir},
      {"VIDEO", BaseDirectory::video},
      {"HOME", BaseDirectory::home},
      {"TEMP", BaseDirectory::temp},
      {"APPCONFIG", BaseDirectory::app_config},
      {"APPDATA", BaseDirectory::app_data},
      {"APPLOCALDATA", BaseDirectory::app_local_data},
      {"APPCACHE", BaseDirectory::app_cache},
      {"APPLOG", BaseDirectory::app_log},
  };
  for (const auto& name : names) {
    if (name.variable == variable) return name.directory;
  }
  return std::nullopt;
}

ScopeVariableResolver scope_variable_resolver(FolderLookup lookup, std::string identifier, PathStyle style) {
  return [lookup = std::move(lookup), identifier = std::move(identifier),
          style](std::string_view variable) -> std::optional<std::string> {
    const auto directory = base_directory_from_variable(variable);
    if (!directory) return std::nullopt;
    auto folder = resolve_base_directory(*directory, lookup, identifier, style);
    if (!folder) return std::nullopt;
    return std::move(*folder);
  };
}

}  // namespace quillbox::app::services
