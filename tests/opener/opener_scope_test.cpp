// SPDX-License-Identifier: MIT
#include "opener/opener_scope.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

#include "bridge/json_read.hpp"

namespace quillbox::opener {
namespace {

using nlohmann::json;

// Checks the scope rules with small tables of requests and expected answers. The helpers build
// real scopes from JSON, and a test entry that does not read throws, so a typo in a test cannot
// pass for a refusal. URL tests need nothing on disk. Path tests use PathScopeTest, which creates
// a folder tree and a resolver that maps HOME to it, because the answers there depend on real
// folders and links.
OpenerScopeEntry entry(const json& value) {
  auto read = OpenerScopeEntry::from_json(value);
  if (!read) throw std::runtime_error("bad test entry: " + read.error().text);
  return *read;
}

// The resolver may stay empty as long as no pattern starts with a variable.
OpenerScope scope(const std::vector<json>& allow, const std::vector<json>& deny = {},
                  BaseDirectoryResolver directories = {}) {
  bridge::ScopeLists<OpenerScopeEntry> lists;
  for (const auto& value : allow) lists.allow.push_back(entry(value));
  for (const auto& value : deny) lists.deny.push_back(entry(value));
  return OpenerScope(std::move(lists), std::move(directories));
}

// The scope this program grants: the four default URL patterns, no program rule.
OpenerScope default_scope() {
  // The doubled braces matter: json turns a list of pairs that start with a string into an object,
  // while a single {"url", "tel:*"} would become an array of two strings.
  return scope({{{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}});
}

struct UrlCase {
  const char* url;
  std::optional<std::string> with;
  bool allowed;
};

TEST(OpenerScopeTest, DefaultScopeAdmitsOnlyBrowserMailAndPhoneAddressesWithoutAProgram) {
  const UrlCase cases[] = {
      {"https://example.com/", std::nullopt, true},
      {"https://example.com:8443/a/b?c=d#e", std::nullopt, true},
      {"http://localhost:1/x", std::nullopt, true},
      {"mailto:someone@example.com", std::nullopt, true},
      {"tel:+123456", std::nullopt, true},
      {"file:///etc/passwd", std::nullopt, false},
      {"javascript:alert(1)", std::nullopt, false},
      {"ftp://example.com/file", std::nullopt, false},
      {"HTTPS://example.com/", std::nullopt, false},   // matching is case-sensitive
      {" https://example.com/", std::nullopt, false},  // and over the whole text
      {"https://example.com/", "firefox", false},
      {"https://example.com/", "inAppBrowser", false},
      {"mailto:a@b.example", "", false},
  };
  const OpenerScope s = default_scope();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " with " + c.with.value_or("<none>"));
    EXPECT_EQ(s.allows_url(c.url, c.with), c.allowed);
  }
}

// The "with" part appears just when a program was named.
TEST(OpenerScopeTest, RefusalTextsNameTheTargetAndTheProgram) {
  EXPECT_EQ(url_refused_text("file:///etc/passwd", std::nullopt), "Not allowed to open url file:///etc/passwd");
  EXPECT_EQ(url_refused_text("https://a.example", "firefox"), "Not allowed to open url https://a.example with firefox");
  EXPECT_EQ(path_refused_text("/tmp/x", std::nullopt), "Not allowed to open path /tmp/x");
  EXPECT_EQ(path_refused_text("/tmp/x", "gedit"), "Not allowed to open path /tmp/x with gedit");
}

struct RuleCase {
  json app;  // absent when null
  std::optional<std::string> with;
  bool matches;
};

// Without "app" an entry admits only requests that name no program; true admits requests with or
// without one, and false admits none. A name must match exactly, so "firefox" refuses "Firefox",
// "firefox-esr" and a request that names no program.
TEST(OpenerScopeTest, ProgramRuleTable) {
  const RuleCase cases[] = {
      {nullptr, std::nullopt, true},     {nullptr, "firefox", false},      {true, std::nullopt, true},
      {true, "firefox", true},           {false, std::nullopt, false},     {false, "firefox", false},
      {"firefox", "firefox", true},      {"firefox", std::nullopt, false}, {"firefox", "Firefox", false},
      {"firefox", "firefox-esr", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.app.dump() + " with " + c.with.value_or("<none>"));
    json value = {{"url", "https://*"}};
    // A null row leaves the member out altogether, which is the case to test, instead of storing a
    // JSON null.
    if (!c.app.is_null()) value["app"] = c.app;
    // Each row is checked on the parsed rule alone and again through a whole scope, which shows
    // whether a failure lies in the rule or in how the scope applies it.
    EXPECT_EQ(entry(value).app.matches(c.with), c.matches);
    EXPECT_EQ(scope({value}).allows_url("https://a.example/", c.with), c.matches);
  }
}

TEST(OpenerScopeTest, DenyEntriesWinOverAllowEntries) {
  const OpenerScope s = scope({{{"url", "https://*"}}, {{"url", "https://*"}, {"app", true}}},
                              {{{"url", "https://evil.example/*"}}, {{"url", "https://*"}, {"app", "curl"}}});
  EXPECT_TRUE(s.allows_url("https://good.example/", std::nullopt));
  EXPECT_FALSE(s.allows_url("https://evil.example/x", std::nullopt));
  // A deny entry applies only to requests its own program rule matches.
  EXPECT_TRUE(s.allows_url("https://evil.example/x", "wget"));
  EXPECT_FALSE(s.allows_url("https://good.example/", "curl"));
}

// In "custom:?x[0-9]" the "?" takes one character and the brackets one digit. "custom:ax7" fits,
// "custom:ax" is one character short and "custom:axa" ends in a letter.
TEST(OpenerScopeTest, GlobStarCrossesSlashesAndColons) {
  const OpenerScope s = scope({{{"url", "https://*.example.com/*"}}, {{"url", "custom:?x[0-9]"}}});
  EXPECT_TRUE(s.allows_url("https://a.example.com/deep/path:with:colons", std::nullopt));
  EXPECT_TRUE(s.allows_url("https://evil.org/.example.com/", std::nullopt));  // "*" spans "/" too
  EXPECT_TRUE(s.allows_url("custom:ax7", std::nullopt));
  EXPECT_FALSE(s.allows_url("custom:ax", std::nullopt));
  EXPECT_FALSE(s.allows_url("custom:axa", std::nullopt));
}

// The kind of the entry and the kind of the question decide, not the look of the text: "/tmp"
// asked as a URL is admitted by a url entry "*", but asked as a path it is not.
TEST(OpenerScopeTest, PathEntriesNeverMatchUrlsAndUrlEntriesNeverMatchPaths) {
  EXPECT_TRUE(scope({{{"url", "*"}}}).allows_url("/tmp", std::nullopt));
  EXPECT_FALSE(scope({{{"path", "*"}}}).allows_url("https://a.example", std::nullopt));
  EXPECT_FALSE(scope({{{"url", "*"}}}).allows_path("/tmp", std::nullopt));
}

class PathScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           ("opener-scope-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run may have left under the same name, since TearDown does not run
    // then.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "docs" / "inner");
    std::filesystem::create_directories(root / "secret");
    std::ofstream(root / "docs" / "a.pdf") << "a";
    std::ofstream(root / "docs" / "private.key") << "k";
    std::ofstream(root / "secret" / "s.txt") << "s";
    std::error_code ec;  // creating links may need a privilege on Windows
    // The link leads from the allowed docs folder into secret, so a test can tell whether links
    // are followed before matching. With the error code a failure is not thrown; has_link stays
    // false and that one check is left out.
    std::filesystem::create_directory_symlink(root / "secret", root / "docs" / "link", ec);
    has_link = !ec;
    // Captures this, so the resolver and scopes made from it must not outlive the fixture.
    directories = [this](std::string_view variable) -> std::optional<std::string> {
      if (variable == "HOME") return root.string();
      return std::nullopt;  // every other variable is unresolvable here
    };
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  std::string at(const std::string& relative) const { return (root / relative).string(); }

  std::filesystem::path root;
  BaseDirectoryResolver directories;
  bool has_link = false;
};

// "docs/private.key" matches the allow pattern for docs and the deny pattern, and deny decides.
// For "docs/a.pdf" with "viewer", the first allow entry has the right folder but no program, and
// the second has the program but another folder. Halves of two entries do not add up to a
// permission.
TEST_F(PathScopeTest, BaseDirectoryVariablesDenyBeforeAllowAndProgramRulesPerEntry) {
  const OpenerScope s = scope({{{"path", "$HOME/docs/*"}}, {{"path", "$HOME/secret/*"}, {"app", "viewer"}}},
                              {{{"path", "$HOME/**.key"}}}, directories);
  EXPECT_TRUE(s.allows_path(at("docs/a.pdf"), std::nullopt));
  EXPECT_TRUE(s.allows_path(at("docs/inner/not-yet-there.txt"), std::nullopt));  // "*" crosses "/"
  EXPECT_FALSE(s.allows_path(at("docs/private.key"), std::nullopt));             // denied
  EXPECT_FALSE(s.allows_path(at("docs/a.pdf"), "viewer"));  // the "viewer" rule belongs to another folder
  EXPECT_TRUE(s.allows_path(at("secret/s.txt"), "viewer"));
  EXPECT_FALSE(s.allows_path(at("secret/s.txt"), std::nullopt));
}

TEST_F(PathScopeTest, PathsCannotClimbOutOfAnAllowedFolder) {
  const OpenerScope s = scope({{{"path", "$HOME/docs/*"}}}, {}, directories);
  EXPECT_FALSE(s.allows_path(at("docs/../secret/s.txt"), std::nullopt));
  if (has_link) {
    EXPECT_FALSE(s.allows_path(at("docs/link/s.txt"), std::nullopt));  // the link leads to secret/
  }
  EXPECT_FALSE(s.allows_path("", std::nullopt));
  // System calls stop reading at the NUL and would see the allowed "docs/a.pdf", while the whole
  // string is something else. It is built with std::string(1, '\0') because a literal appended as
  // a C string would end at the NUL.
  EXPECT_FALSE(s.allows_path(at("docs/a.pdf") + std::string(1, '\0') + "x", std::nullopt));
}

TEST_F(PathScopeTest, UnresolvableOrUnknownVariablesMatchNothing) {
  const OpenerScope s =
      scope({{{"path", "$DOWNLOAD/*"}}, {{"path", "$NOPE/*"}}, {{"path", "$HOMEX/*"}}}, {}, directories);
  EXPECT_FALSE(s.allows_path(at("docs/a.pdf"), std::nullopt));
  EXPECT_EQ(detail::expand_path_pattern("$HOME", directories), detail::scope_path_form(root.string()));
  EXPECT_EQ(detail::expand_path_pattern("$HOMEX/*", directories), std::nullopt);
  EXPECT_EQ(detail::expand_path_pattern("/plain/*", directories), "/plain/*");
}

TEST_F(PathScopeTest, GlobCharactersInTheBaseFolderAreLiteral) {
  const auto odd = root / "we[i]rd";
  std::filesystem::create_directories(odd);
  std::ofstream(odd / "f.txt") << "f";
  std::filesystem::create_directories(root / "weird");
  std::ofstream(root / "weird" / "f.txt") << "f";
  // Ignores the variable's name, so "$DOCUMENT" stands for the folder with brackets. Its text is
  // placed inside a glob, where unescaped brackets would match "weird" and no longer the folder
  // itself.
  const BaseDirectoryResolver resolver = [&](std::string_view) -> std::optional<std::string> { return odd.string(); };
  const OpenerScope s = scope({{{"path", "$DOCUMENT/*"}}}, {}, resolver);
  EXPECT_TRUE(s.allows_path((odd / "f.txt").string(), std::nullopt));
  // Read as a glob, "we[i]rd" would also match this folder.
  EXPECT_FALSE(s.allows_path((root / "weird" / "f.txt").string(), std::nullopt));
}

TEST(OpenerScopeEntryTest, ReadsUrlAndPathEntriesAndRefusesMalformedOnes) {
  EXPECT_EQ(entry({{"url", "https://*"}}).kind, OpenerScopeEntry::Kind::url);
  EXPECT_EQ(entry({{"path", "$HOME/*"}, {"app", "x"}}).app, ProgramRule::named("x"));
  struct Bad {
    json value;
    const char* text;
  };
  // The rows cover a bare string, neither member, both members at once, and a wrong type for "url"
  // and for "app". Neither and both share one message, because an entry needs exactly one of the
  // two.
  const Bad bad[] = {
      {json("https://*"),
       "invalid type: string \"https://*\", expected an opener scope entry with a \"url\" or a \"path\" member"},
      {json::object(), "invalid entry: expected an opener scope entry with a \"url\" or a \"path\" member"},
      {{{"url", "a"}, {"path", "b"}},
       "invalid entry: expected an opener scope entry with a \"url\" or a \"path\" member"},
      {{{"url", 1}}, "invalid type: integer `1`, expected a string"},
      {{{"url", "a"}, {"app", 3}}, "invalid type: integer `3`, expected a boolean or a program name"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.value.dump());
    const auto read = OpenerScopeEntry::from_json(b.value);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text, b.text);
  }
}

}  // namespace
}  // namespace quillbox::opener
