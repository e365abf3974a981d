// SPDX-License-Identifier: MIT
#pragma once
// The opener's effective scope: deny entries before allow entries, URL entries for open_url
// and path entries for open_path, each with its program rule.

#include <optional>
#include <string>
#include <string_view>

#include "bridge/command/access_authority.hpp"
#include "opener/base_directories.hpp"
#include "opener/scope_entry.hpp"

namespace quillbox::opener {

// Thread: any (immutable after construction).
class OpenerScope {
 public:
  // `entries` in effect order: the command scopes, then the service's global scope.
  OpenerScope(bridge::ScopeLists<OpenerScopeEntry> entries, BaseDirectoryResolver base_directories);

  // True when no deny entry and at least one allow entry matches: a URL entry whose glob
  // matches the whole URL text and whose program rule matches `with`.
  bool allows_url(std::string_view url, const std::optional<std::string>& with) const;

  // True when no deny path entry matches the path (whatever its program rule) and an allow path
  // entry matches both the path and `with`. The path is compared in its absolute form with
  // "." and ".." resolved and links followed, so it cannot climb out of an allowed folder.
  bool allows_path(std::string_view path, const std::optional<std::string>& with) const;

  const bridge::ScopeLists<OpenerScopeEntry>& entries() const noexcept { return m_entries; }

 private:
  bool path_entry_matches(const OpenerScopeEntry& entry, const std::string& path) const;

  bridge::ScopeLists<OpenerScopeEntry> m_entries;
  BaseDirectoryResolver m_base_directories;
};

// "Not allowed to open url " + url, and " with " + program when one was named.
std::string url_refused_text(std::string_view url, const std::optional<std::string>& with);
// "Not allowed to open path " + path, and " with " + program when one was named.
std::string path_refused_text(std::string_view path, const std::optional<std::string>& with);

namespace detail {

// The form a path takes for scope matching: absolute against the working directory, lexically
// normal, links resolved where the path exists, "/" as separator on every system. Nothing for
// an empty path or one with a NUL character.
std::optional<std::string> scope_path_form(std::string_view path);

// The glob of a path entry with its leading "$VARIABLE" replaced by the resolved folder (in
// scope path form, glob characters in it taken literally). Nothing when the variable does not
// resolve, so that the entry matches no path.
std::optional<std::string> expand_path_pattern(std::string_view pattern, const BaseDirectoryResolver& directories);

}  // namespace detail

}  // namespace quillbox::opener
