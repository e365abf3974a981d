// SPDX-License-Identifier: MIT
#include "base/http/proxy_settings.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace quillbox::base {
namespace {

using Environment = std::map<std::string, std::string>;

// Checks which proxy, if any, is chosen for a scheme and host. The table cases hand a map to
// ProxySettings through a lookup callback, so the real process environment is neither read nor
// changed, and then compare the answer of proxy_for. Further tests cover settings made without an
// environment and the NO_PROXY list parsed on its own. The callback reports an unset variable as
// nullopt and a set but empty one as an empty string, a difference some cases depend on.
ProxySettings from(const Environment& environment) {
  return ProxySettings::from_environment([&](std::string_view name) -> std::optional<std::string> {
    const auto it = environment.find(std::string(name));
    if (it == environment.end()) return std::nullopt;
    return it->second;
  });
}

// One lookup: the variables that are set, the request's scheme and host, and the proxy that must
// come out.
struct ResolutionCase {
  const char* name;
  // Being set and being non-empty are different things. REQUEST_METHOD disables HTTP_PROXY even
  // when its value is "", while an empty HTTPS_PROXY gives way to https_proxy.
  Environment environment;
  const char* scheme;
  // An IPv6 address is given in brackets, as in a URL, though NO_PROXY lists it without them:
  // "[::1]" matches the entry "::1".
  const char* host;
  std::optional<std::string> expected;
};

const ResolutionCase resolution_cases[] = {
    {"nothing set", {}, "https", "example.com", std::nullopt},
    {"HTTPS_PROXY for https", {{"HTTPS_PROXY", "http://p:1"}}, "https", "example.com", "http://p:1"},
    {"HTTPS_PROXY not for http", {{"HTTPS_PROXY", "http://p:1"}}, "http", "example.com", std::nullopt},
    {"lower-case https_proxy", {{"https_proxy", "http://p:2"}}, "https", "example.com", "http://p:2"},
    {"upper case wins",
     {{"HTTPS_PROXY", "http://upper:1"}, {"https_proxy", "http://lower:1"}},
     "https",
     "a.b",
     "http://upper:1"},
    {"empty upper falls back to lower",
     {{"HTTPS_PROXY", ""}, {"https_proxy", "http://lower:1"}},
     "https",
     "a.b",
     "http://lower:1"},
    {"HTTP_PROXY for http", {{"HTTP_PROXY", "http://p:3"}}, "http", "example.com", "http://p:3"},
    {"HTTP_PROXY not for https", {{"HTTP_PROXY", "http://p:3"}}, "https", "example.com", std::nullopt},
    {"http_proxy lower case", {{"http_proxy", "http://p:3"}}, "http", "example.com", "http://p:3"},
    {"HTTP_PROXY ignored under CGI",
     {{"HTTP_PROXY", "http://p:3"}, {"REQUEST_METHOD", "GET"}},
     "http",
     "a.b",
     std::nullopt},
    {"http_proxy ignored under CGI",
     {{"http_proxy", "http://p:3"}, {"REQUEST_METHOD", ""}},
     "http",
     "a.b",
     std::nullopt},
    {"HTTPS_PROXY kept under CGI",
     {{"HTTPS_PROXY", "http://p:1"}, {"REQUEST_METHOD", "GET"}},
     "https",
     "a.b",
     "http://p:1"},
    {"ALL_PROXY for https", {{"ALL_PROXY", "socks5://s:9"}}, "https", "example.com", "socks5://s:9"},
    {"all_proxy for http", {{"all_proxy", "socks5h://s:9"}}, "http", "example.com", "socks5h://s:9"},
    {"scheme proxy beats ALL_PROXY",
     {{"ALL_PROXY", "http://all:1"}, {"HTTPS_PROXY", "http://s:1"}},
     "https",
     "a.b",
     "http://s:1"},
    {"ALL_PROXY still serves the other scheme",
     {{"ALL_PROXY", "http://all:1"}, {"HTTPS_PROXY", "http://s:1"}},
     "http",
     "a.b",
     "http://all:1"},
    {"ALL_PROXY serves http under CGI",
     {{"ALL_PROXY", "http://all:1"}, {"HTTP_PROXY", "http://h:1"}, {"REQUEST_METHOD", "GET"}},
     "http",
     "a.b",
     "http://all:1"},
    {"value without scheme means http",
     {{"HTTPS_PROXY", "proxy.local:3128"}},
     "https",
     "a.b",
     "http://proxy.local:3128"},
    {"value trimmed", {{"HTTPS_PROXY", "  http://p:1 \n"}}, "https", "a.b", "http://p:1"},
    {"unknown scheme ignored", {{"HTTPS_PROXY", "ftp://p:1"}}, "https", "a.b", std::nullopt},
    {"NO_PROXY exact host",
     {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "example.com"}},
     "https",
     "example.com",
     std::nullopt},
    {"NO_PROXY covers subdomains",
     {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "example.com"}},
     "https",
     "dl.example.com",
     std::nullopt},
    {"NO_PROXY is not a suffix match",
     {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "example.com"}},
     "https",
     "badexample.com",
     "http://p:1"},
    {"NO_PROXY leading dot",
     {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", ".example.com"}},
     "https",
     "example.com",
     std::nullopt},
    {"NO_PROXY ignores case",
     {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "Example.COM"}},
     "https",
     "DL.example.com",
     std::nullopt},
    {"NO_PROXY list with blanks",
     {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", " a.org , , example.com "}},
     "https",
     "example.com",
     std::nullopt},
    {"no_proxy lower case",
     {{"HTTPS_PROXY", "http://p:1"}, {"no_proxy", "example.com"}},
     "https",
     "example.com",
     std::nullopt},
    {"NO_PROXY star", {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "*"}}, "https", "anything.net", std::nullopt},
    {"NO_PROXY other host",
     {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "localhost,127.0.0.1"}},
     "https",
     "example.com",
     "http://p:1"},
    {"NO_PROXY IPv4", {{"HTTP_PROXY", "http://p:1"}, {"NO_PROXY", "127.0.0.1"}}, "http", "127.0.0.1", std::nullopt},
    {"NO_PROXY IPv4 CIDR",
     {{"HTTP_PROXY", "http://p:1"}, {"NO_PROXY", "10.0.0.0/8"}},
     "http",
     "10.20.30.40",
     std::nullopt},
    {"NO_PROXY IPv4 CIDR outside",
     {{"HTTP_PROXY", "http://p:1"}, {"NO_PROXY", "10.0.0.0/8"}},
     "http",
     "11.0.0.1",
     "http://p:1"},
    {"NO_PROXY IPv6", {{"HTTP_PROXY", "http://p:1"}, {"NO_PROXY", "::1"}}, "http", "[::1]", std::nullopt},
    {"NO_PROXY IPv6 CIDR",
     {{"HTTP_PROXY", "http://p:1"}, {"NO_PROXY", "fd00::/8"}},
     "http",
     "[fd12:3456::1]",
     std::nullopt},
    {"NO_PROXY IP entry does not match names",
     {{"HTTP_PROXY", "http://p:1"}, {"NO_PROXY", "127.0.0.1"}},
     "http",
     "localhost",
     "http://p:1"},
};

TEST(ProxySettings, EnvironmentResolutionTable) {
  // Settings are built anew for each case, so no variable carries over from one to the next.
  for (const auto& c : resolution_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(from(c.environment).proxy_for(c.scheme, c.host), c.expected);
  }
}

TEST(ProxySettings, DirectAndFixed) {
  EXPECT_EQ(ProxySettings::direct().proxy_for("https", "example.com"), std::nullopt);
  EXPECT_TRUE(ProxySettings::direct().is_direct());

  const auto fixed = ProxySettings::fixed("proxy.corp:8080");
  ASSERT_TRUE(fixed.has_value());
  EXPECT_EQ(fixed->proxy_for("https", "example.com"), "http://proxy.corp:8080");
  // There is no built-in exception for localhost; a fixed proxy serves it like other hosts.
  EXPECT_EQ(fixed->proxy_for("http", "localhost"), "http://proxy.corp:8080");

  // An explicit value that cannot be used is an error to the caller, whereas an unknown scheme in
  // the environment is merely ignored.
  EXPECT_FALSE(ProxySettings::fixed("").has_value());
  EXPECT_FALSE(ProxySettings::fixed("gopher://x:1").has_value());
}

TEST(NoProxyList, MalformedEntriesAreSkipped) {
  const auto list = NoProxyList::parse("10.0.0.0/33, 1.2.3.4/x, ,., good.example");
  EXPECT_FALSE(list.matches("10.1.1.1"));
  EXPECT_FALSE(list.matches("1.2.3.4"));
  EXPECT_TRUE(list.matches("good.example"));
  // An entry covers its own name and the names below it, not its parent domain. The lone "." must
  // not turn into an entry that matches everything.
  EXPECT_FALSE(list.matches("example"));
  EXPECT_TRUE(NoProxyList::parse("").empty());
}

}  // namespace
}  // namespace quillbox::base
