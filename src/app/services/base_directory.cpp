// SPDX-License-Identifier: MIT
#include "app/services/base_directory.hpp"

namespace quillbox::host::services {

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
    // An empty answer counts as no folder, so the identifier is never joined onto nothing.
    if (!folder || folder->empty()) return fail("unknown path");
    rest.insert(rest.begin(), *folder);
    return join(rest, style);
  };
  switch (directory) {
    case BaseDirectory::app_config:
      return under(BaseDirectory::config, {identifier});
    case BaseDirectory::app_data:
      return under(BaseDirectory::data, {identifier});
    case BaseDirectory::app_local_data:
      return under(BaseDirectory::local_data, {identifier});
    case BaseDirectory::app_cache:
      return under(BaseDirectory::cache, {identifier});
    case BaseDirectory::app_log:
      return under(BaseDirectory::local_data, {identifier, "logs"});
    default:
      return under(directory, {});
  }
}

}  // namespace quillbox::host::services
