// SPDX-License-Identifier: MIT
#include "bridge/command/access_authority.hpp"

#include <algorithm>

#include "base/glob.hpp"
#include "base/url_pattern/url_pattern.hpp"

namespace quillbox::bridge {
namespace {

// Decides which granted entries apply to a caller, judged by command key, origin and the window
// and web view labels. Denials are read first and end the search; only then are allowed entries
// collected. AccessAuthority runs that search on the grant it holds, under the mutex that also
// guards its scope caches.
bool context_matches(const GrantContext& context, const RequestOrigin& origin) {
  if (context.kind == GrantContext::Kind::local) return origin.is_local();
  // Remote entries never cover a local page, even if its URL would fit the pattern.
  if (origin.is_local()) return false;
  const auto pattern = base::UrlPattern::parse(context.url_pattern);
  // A grant whose pattern does not parse can never match: refusing is the safe reading.
  return pattern && origin.url() && pattern->test(*origin.url());
}

bool any_glob(const std::vector<std::string>& patterns, std::string_view text) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return base::glob_match(pattern, text); });
}

}  // namespace

std::optional<std::vector<CommandGrant>> find_grants(const ResolvedGrant& grant, std::string_view key,
                                                     std::string_view window_label, std::string_view webview_label,
                                                     const RequestOrigin& origin) {
  // A denial looks at the origin context only, not at labels: one local denial blocks the key for
  // local callers in every window, whatever is allowed below.
  if (const auto denied = grant.denied.find(key); denied != grant.denied.end()) {
    for (const CommandGrant& entry : denied->second) {
      if (context_matches(entry.context, origin)) return std::nullopt;
    }
  }
  const auto allowed = grant.allowed.find(key);
  if (allowed == grant.allowed.end()) return std::nullopt;
  std::vector<CommandGrant> matches;
  for (const CommandGrant& entry : allowed->second) {
    if (!context_matches(entry.context, origin)) continue;
    // One matching label is enough: an entry listing window "main" and no web views fits any web
    // view in "main". An entry with both lists empty fits nobody.
    if (any_glob(entry.webviews, webview_label) || any_glob(entry.windows, window_label)) matches.push_back(entry);
  }
  // A returned vector therefore holds at least one grant, and callers need only test the optional.
  if (matches.empty()) return std::nullopt;
  return matches;
}

AccessAuthority::AccessAuthority(std::shared_ptr<const ResolvedGrant> grant, bool has_app_manifest)
    : m_grant(std::move(grant)), m_has_app_manifest(has_app_manifest) {
  if (!m_grant) m_grant = std::make_shared<const ResolvedGrant>();
}

AccessAuthority::Resolution AccessAuthority::resolve(std::string_view key, std::string_view window_label,
                                                     std::string_view webview_label,
                                                     const RequestOrigin& origin) const {
  // The mutex is not recursive, so nothing called under it may come back to this object.
  std::lock_guard lock(m_mutex);
  return Resolution{find_grants(*m_grant, key, window_label, webview_label, origin), m_has_app_manifest};
}

}  // namespace quillbox::bridge
