// SPDX-License-Identifier: MIT
#include "base/url_pattern/url_pattern.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using quillbox::base::Url;
using quillbox::base::UrlPattern;

struct MatchCase {
  const char* pattern;
  const char* base;  // nullptr for none
  const char* url;
  bool matches;
};

std::ostream& operator<<(std::ostream& out, const MatchCase& c) {
  return out << c.pattern << " vs " << c.url << (c.matches ? " (match)" : " (no match)");
}

std::optional<std::string_view> optional_base(const char* base) {
  if (base == nullptr) return std::nullopt;
  return std::string_view(base);
}

class UrlPatternMatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(UrlPatternMatchTest, TestsUrls) {
  const MatchCase& c = GetParam();
  const auto pattern = UrlPattern::parse(c.pattern, optional_base(c.base));
  ASSERT_TRUE(pattern) << pattern.error().text;
  const auto url = Url::parse(c.url);
  ASSERT_TRUE(url) << url.error().text;
  EXPECT_EQ(pattern->test(*url), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    WildcardHosts, UrlPatternMatchTest,
    testing::Values(MatchCase{"https://*.example.com/*", nullptr, "https://a.example.com/", true},
                    MatchCase{"https://*.example.com/*", nullptr, "https://a.b.example.com/x/y?q#h", true},
                    MatchCase{"https://*.example.com/*", nullptr, "https://A.EXAMPLE.com/p", true},
                    MatchCase{"https://*.example.com/*", nullptr, "https://example.com/", false},
                    MatchCase{"https://*.example.com/*", nullptr, "https://a.example.com.evil.test/", false},
                    MatchCase{"https://*.example.com/*", nullptr, "https://aexample.com/", false},
                    MatchCase{"https://*.example.com/*", nullptr, "http://a.example.com/", false},
                    MatchCase{"https://{*.}?example.com/*", nullptr, "https://example.com/", true},
                    MatchCase{"https://{*.}?example.com/*", nullptr, "https://www.example.com/", true},
                    MatchCase{"https://:sub.example.com/*", nullptr, "https://a.b.example.com/", false},
                    MatchCase{"https://:sub.example.com/*", nullptr, "https://a.example.com/", true},
                    MatchCase{"https://APP.Example/*", nullptr, "https://app.example/x", true},
                    MatchCase{"https://bücher.example/*", nullptr, "https://xn--bcher-kva.example/", true},
                    MatchCase{"http://[\\:\\:1]/*", nullptr, "http://[0:0::1]/x", true},
                    MatchCase{"http://[\\:\\:1]/*", nullptr, "http://[::2]/x", false}));

INSTANTIATE_TEST_SUITE_P(
    Ports, UrlPatternMatchTest,
    testing::Values(MatchCase{"https://app.example/*", nullptr, "https://app.example:443/x", true},
                    MatchCase{"https://app.example/*", nullptr, "https://app.example:8443/x", false},
                    MatchCase{"https://app.example:443/*", nullptr, "https://app.example/x", true},
                    MatchCase{"https://app.example:8443/*", nullptr, "https://app.example:8443/x", true},
                    MatchCase{"https://app.example:8443/*", nullptr, "https://app.example/x", false},
                    MatchCase{"http://localhost:*/*", nullptr, "http://localhost:1430/x", true},
                    MatchCase{"http://localhost:*/*", nullptr, "http://localhost/x", true},
                    MatchCase{"http://localhost:80/*", nullptr, "http://localhost/", true},
                    MatchCase{"ws://app.example/*", nullptr, "ws://app.example:80/", true}));

INSTANTIATE_TEST_SUITE_P(
    Paths, UrlPatternMatchTest,
    testing::Values(
        MatchCase{"https://app.example/:path*", nullptr, "https://app.example/a", true},
        MatchCase{"https://app.example/:path*", nullptr, "https://app.example/a/b/c", true},
        MatchCase{"https://app.example/:path*", nullptr, "https://app.example/", false},
        MatchCase{"https://app.example/:path*", nullptr, "https://other.example/a", false},
        MatchCase{"https://app.example/:path+", nullptr, "https://app.example/a/b", true},
        MatchCase{"https://app.example/*", nullptr, "https://app.example/", true},
        MatchCase{"https://app.example/files/*.png", nullptr, "https://app.example/files/a/b.png", true},
        MatchCase{"https://app.example/files/*.png", nullptr, "https://app.example/files/a.jpg", false},
        MatchCase{"https://app.example/:section/:page?", nullptr, "https://app.example/a", true},
        MatchCase{"https://app.example/:section/:page?", nullptr, "https://app.example/a/b", true},
        MatchCase{"https://app.example/:section/:page?", nullptr, "https://app.example/a/b/c", false},
        MatchCase{"https://app.example/{docs/}?index.html", nullptr, "https://app.example/index.html", true},
        MatchCase{"https://app.example/{docs/}?index.html", nullptr, "https://app.example/docs/index.html", true},
        MatchCase{"https://app.example/{a}+", nullptr, "https://app.example/aaa", true},
        MatchCase{"https://app.example/{a}+", nullptr, "https://app.example/", false},
        MatchCase{"https://app.example/\\*", nullptr, "https://app.example/*", true},
        MatchCase{"https://app.example/\\*", nullptr, "https://app.example/x", false},
        MatchCase{"https://app.example/a b", nullptr, "https://app.example/a%20b", true},
        MatchCase{"https://app.example/x/../y", nullptr, "https://app.example/y", true},
        MatchCase{"ipc://localhost/*", nullptr, "ipc://localhost/greet", true},
        MatchCase{"ipc://localhost/*", nullptr, "ipc://otherhost/greet", false}));

INSTANTIATE_TEST_SUITE_P(
    RegexpGroups, UrlPatternMatchTest,
    testing::Values(MatchCase{"https://app.example/books/:id(\\d+)", nullptr, "https://app.example/books/123", true},
                    MatchCase{"https://app.example/books/:id(\\d+)", nullptr, "https://app.example/books/12a", false},
                    MatchCase{"https://app.example/(a|b)/*", nullptr, "https://app.example/b/x", true},
                    MatchCase{"https://app.example/(a|b)/*", nullptr, "https://app.example/c/x", false},
                    MatchCase{"(https|wss)://app.example/*", nullptr, "wss://app.example/x", true},
                    MatchCase{"(https|wss)://app.example/*", nullptr, "ws://app.example/x", false},
                    MatchCase{"http{s}?://app.example/*", nullptr, "http://app.example/", true},
                    MatchCase{"http{s}?://app.example/*", nullptr, "https://app.example/", true},
                    MatchCase{"http{s}?://app.example/*", nullptr, "ftp://app.example/", false}));

INSTANTIATE_TEST_SUITE_P(
    OtherComponents, UrlPatternMatchTest,
    testing::Values(MatchCase{"https://app.example/x?q=1", nullptr, "https://app.example/x?q=1", true},
                    MatchCase{"https://app.example/x?q=1", nullptr, "https://app.example/x?q=2", false},
                    MatchCase{"https://app.example/x#top", nullptr, "https://app.example/x#top", true},
                    MatchCase{"https://app.example/x#top", nullptr, "https://app.example/x#end", false},
                    MatchCase{"https://user\\:pass@app.example/*", nullptr, "https://user:pass@app.example/x", true},
                    MatchCase{"https://user\\:pass@app.example/*", nullptr, "https://app.example/x", false},
                    MatchCase{"https://app.example/*", nullptr, "https://u:p@app.example/x", true}));

INSTANTIATE_TEST_SUITE_P(
    RelativeToBase, UrlPatternMatchTest,
    testing::Values(MatchCase{"/api/*", "https://app.example", "https://app.example/api/v1", true},
                    MatchCase{"/api/*", "https://app.example", "https://other.example/api/v1", false},
                    MatchCase{"/api/*", "https://app.example:8443", "https://app.example/api/v1", false},
                    MatchCase{"page", "https://app.example/docs/index.html", "https://app.example/docs/page", true},
                    MatchCase{"*", "https://app.example/docs/", "https://app.example/docs/x", true}));

TEST(UrlPattern, RefusesInvalidPatterns) {
  const std::pair<const char*, const char*> cases[] = {
      {"/no/base", nullptr},
      {"https://app.example/:id(", nullptr},
      {"https://app.example/:a/:a", nullptr},
      {"https://app.example/{x", nullptr},
      {"https://app.example/([a-)", nullptr},
      {"https://app.example/(?:x)", nullptr},
      {"https://app.example/((x))", nullptr},
      {"https://app.example/:id(a)(\\1)", nullptr},
      {"https://app.example/:id(\\11111111111111111111111111d+)", nullptr},
      {"https://exa mple.com/*", nullptr},
      {"https://app.example:99999/*", nullptr},
      {"https://app.example:8a/*", nullptr},
      {"https://app.example/x+", nullptr},
      {"https://app.example/:", nullptr},
      {"https://app.example/\\", nullptr},
      {"/api/*", "not a url"},
  };
  for (const auto& [text, base] : cases) {
    SCOPED_TRACE(text);
    const auto pattern = UrlPattern::parse(text, optional_base(base));
    ASSERT_FALSE(pattern);
    EXPECT_TRUE(pattern.error().text.starts_with("invalid URL pattern")) << pattern.error().text;
  }
}

TEST(UrlPattern, LongUrlsDoNotExhaustTheMatcher) {
  std::string path;
  for (int i = 0; i < 100000; ++i) path += "/a";
  const auto url = Url::parse("https://app.example" + path);
  ASSERT_TRUE(url);
  const auto segments = UrlPattern::parse("https://app.example/:path*");
  ASSERT_TRUE(segments);
  EXPECT_TRUE(segments->test(*url));
  const auto wildcard = UrlPattern::parse("https://*.example/*/b");
  ASSERT_TRUE(wildcard);
  EXPECT_FALSE(wildcard->test(*url));

  // Regexp groups run on std::regex: a component far longer than a thread stack has bytes must
  // match without recursion, and one past the limit is refused.
  const auto digits = UrlPattern::parse("https://app.example/:id(\\d+)");
  ASSERT_TRUE(digits);
  const auto long_number = Url::parse("https://app.example/" + std::string(60000, '7'));
  ASSERT_TRUE(long_number);
  EXPECT_TRUE(digits->test(*long_number));
  const auto too_long_number = Url::parse("https://app.example/" + std::string(200000, '7'));
  ASSERT_TRUE(too_long_number);
  EXPECT_FALSE(digits->test(*too_long_number));
}

TEST(UrlPattern, RegularExpressionsTooLongToCompileSafelyAreRefused) {
  // std::regex compiles recursively; these overflowed the stack before the length limit.
  std::string nested_groups = "https://a/:id(";
  for (int i = 0; i < 6000; ++i) nested_groups += "(?:";
  nested_groups += "a" + std::string(6000, ')') + ")";
  EXPECT_FALSE(UrlPattern::parse(nested_groups));
  EXPECT_FALSE(UrlPattern::parse("https://a/" + std::string(20000, 'b') + ":id(a)"));
  EXPECT_TRUE(UrlPattern::parse("https://a/" + std::string(200, 'b') + ":id(a)"));
}

}  // namespace
