// SPDX-License-Identifier: MIT
#include "base/url_pattern/url_pattern.hpp"

#include <string>
#include <utility>

#include "base/url_pattern/url_pattern_canonicalize.hpp"
#include "base/url_pattern/url_pattern_init.hpp"
#include "base/url_pattern/url_pattern_parts.hpp"
#include "base/url/url_record.hpp"

namespace quillbox::base {
namespace {

using detail::PatternComponent;
using detail::PatternInit;

// Builds a URL pattern from a constructor string and an optional base URL, and tests URLs against
// it. Parsing splits the string into components, fills gaps from the base, turns what is still
// absent into "*", and compiles each component with its own options and encoder. The protocol is
// compiled first, since whether it can match a special scheme decides how hostname and pathname
// are treated. Testing then compares a URL component by component. The helper here recognises a
// pathname pattern that starts at the root, also when the slash is escaped or opens a group, as in
// "{/a}?".
bool is_absolute_pathname(std::string_view pathname) {
  if (pathname.empty()) return false;
  if (pathname.front() == '/') return true;
  if (pathname.size() < 2) return false;
  return (pathname[0] == '\\' || pathname[0] == '{') && pathname[1] == '/';
}

std::string without_prefix(std::string text, char prefix) {
  if (!text.empty() && text.front() == prefix) text.erase(0, 1);
  return text;
}

// Fills the components that the constructor string leaves out from the base URL, escaped so
// that the base's text matches only itself.
result<PatternInit> apply_base(PatternInit init, std::string_view base_text) {
  auto base = Url::parse(base_text);
  if (!base) return fail("invalid URL pattern: invalid base URL");
  using detail::escape_pattern_string;
  PatternInit out;
  const bool protocol = init.protocol.has_value();
  // A component is inherited only if neither it nor an earlier one in this chain is given. With
  // just a pathname, the protocol, hostname and port come from the base, but not the search or
  // hash. User name and password are not inherited at all.
  const bool hostname = protocol || init.hostname.has_value();
  const bool port = hostname || init.port.has_value();
  const bool pathname = port || init.pathname.has_value();
  const bool search = pathname || init.search.has_value();
  const bool hash = search || init.hash.has_value();
  if (!protocol) out.protocol = escape_pattern_string(base->scheme());
  if (!hostname) out.hostname = escape_pattern_string(base->hostname());
  if (!port) out.port = base->port();
  if (!pathname) out.pathname = escape_pattern_string(base->pathname());
  if (!search) out.search = escape_pattern_string(without_prefix(base->search(), '?'));
  if (!hash) out.hash = escape_pattern_string(without_prefix(base->hash(), '#'));
  if (init.protocol) out.protocol = std::move(init.protocol);
  if (init.username) out.username = std::move(init.username);
  if (init.password) out.password = std::move(init.password);
  if (init.hostname) out.hostname = std::move(init.hostname);
  if (init.port) out.port = std::move(init.port);
  if (init.pathname) {
    out.pathname = std::move(init.pathname);
    if (!base->has_opaque_path() && !is_absolute_pathname(*out.pathname)) {
      // The base path is escaped before the join so that the given part alone acts as pattern
      // syntax. "c" against "/a/b" becomes "/a/c"; the cut falls after the last slash.
      const std::string base_path = escape_pattern_string(base->pathname());
      const std::size_t slash = base_path.rfind('/');
      if (slash != std::string::npos) out.pathname = base_path.substr(0, slash + 1) + *out.pathname;
    }
  }
  if (init.search) out.search = std::move(init.search);
  if (init.hash) out.hash = std::move(init.hash);
  return out;
}

// The bracket may be bare, open a group or be escaped, so all three openings are checked.
bool is_ipv6_hostname_pattern(std::string_view hostname) {
  return hostname.starts_with('[') || hostname.starts_with("{[") || hostname.starts_with("\\[");
}

// Adds the common error prefix unless the message already has it, so it does not appear twice.
result<PatternComponent> compile(const std::string& pattern, const detail::PatternOptions& options,
                                 const detail::EncodingCallback& encode) {
  auto component = PatternComponent::compile(pattern, options, encode);
  if (!component && !component.error().text.starts_with("invalid URL pattern")) {
    return fail("invalid URL pattern: " + component.error().text);
  }
  return component;
}

}  // namespace

result<UrlPattern> UrlPattern::parse(std::string_view constructor_string, std::optional<std::string_view> base) {
  auto parsed = detail::parse_constructor_string(constructor_string);
  if (!parsed) return fail("invalid URL pattern: " + parsed.error().text);
  PatternInit init = std::move(*parsed);
  // Without a base nothing could supply the missing protocol, and it would otherwise turn into "*"
  // below.
  if (!base && !init.protocol) return fail("invalid URL pattern: relative pattern without a base URL");
  // The delimiters go before the base is applied and before compiling, because test() compares
  // search and hash without theirs.
  if (init.protocol && init.protocol->ends_with(':')) init.protocol->pop_back();
  if (init.search) *init.search = without_prefix(std::move(*init.search), '?');
  if (init.hash) *init.hash = without_prefix(std::move(*init.hash), '#');
  if (base) {
    auto resolved = apply_base(std::move(init), *base);
    if (!resolved) return unexpected(std::move(resolved).error());
    init = std::move(*resolved);
  }
  // From here on all eight components hold a value, which the dereferences below rely on.
  for (auto* component : {&init.protocol, &init.username, &init.password, &init.hostname, &init.port, &init.pathname,
                          &init.search, &init.hash}) {
    if (!*component) *component = "*";
  }
  // Compares pattern text, so it works only for a literal protocol: "https" with port "443" gets
  // an empty port, while "http{s}?" finds no default and keeps its port.
  if (const auto default_port = detail::special_default_port(*init.protocol);
      default_port && *init.port == std::to_string(*default_port)) {
    init.port = std::string();
  }

  using namespace detail;
  UrlPattern pattern;
  // Stores a compiled component or passes its error on, so that the calls below can be checked in
  // one loop.
  const auto assign = [](PatternComponent& target, result<PatternComponent> compiled) -> result<void> {
    if (!compiled) return unexpected(std::move(compiled).error());
    target = std::move(*compiled);
    return {};
  };
  if (auto r = assign(pattern.m_protocol, compile(*init.protocol, default_pattern_options, canonicalize_protocol));
      !r) {
    return unexpected(std::move(r).error());
  }
  // Needs the compiled protocol, so this cannot move above the assignment; the encoders and
  // pathname options below depend on it.
  const bool special = pattern.m_protocol.matches_a_special_scheme();
  const EncodingCallback hostname_encoding =
      is_ipv6_hostname_pattern(*init.hostname)
          ? EncodingCallback(canonicalize_ipv6_hostname)
          : EncodingCallback([special](std::string_view value) { return canonicalize_hostname(value, special); });
  const EncodingCallback pathname_encoding =
      special ? EncodingCallback(canonicalize_pathname) : EncodingCallback(canonicalize_opaque_pathname);
  const PatternOptions& pathname_options = special ? pathname_pattern_options : default_pattern_options;
  // The list is built in full before the loop starts, so all seven components are compiled, and
  // the first error in list order is the one returned.
  for (auto r : {
           assign(pattern.m_username, compile(*init.username, default_pattern_options, canonicalize_username)),
           assign(pattern.m_password, compile(*init.password, default_pattern_options, canonicalize_password)),
           assign(pattern.m_hostname, compile(*init.hostname, hostname_pattern_options, hostname_encoding)),
           assign(pattern.m_port, compile(*init.port, default_pattern_options, canonicalize_port)),
           assign(pattern.m_pathname, compile(*init.pathname, pathname_options, pathname_encoding)),
           assign(pattern.m_search, compile(*init.search, default_pattern_options, canonicalize_search)),
           assign(pattern.m_hash, compile(*init.hash, default_pattern_options, canonicalize_hash)),
       }) {
    if (!r) return unexpected(std::move(r).error());
  }
  return pattern;
}

// Every component has to match, and the first mismatch ends the test. The "?" and "#" are removed
// to fit the patterns, which were compiled without them.
bool UrlPattern::test(const Url& url) const {
  return m_protocol.matches(url.scheme()) && m_username.matches(url.username()) && m_password.matches(url.password()) &&
         m_hostname.matches(url.hostname()) && m_port.matches(url.port()) && m_pathname.matches(url.pathname()) &&
         m_search.matches(without_prefix(url.search(), '?')) && m_hash.matches(without_prefix(url.hash(), '#'));
}

}  // namespace quillbox::base
