// SPDX-License-Identifier: MIT
#include "update/release_manifest.hpp"

#include <gtest/gtest.h>

#include "update/update_target.hpp"

namespace quillbox::update {
namespace {

// One of `version` and `error` is set in each row, and the loop branches on `version`.
struct ReadCase {
  const char* json;
  const char* version;  // expected version, or nullptr when reading fails
  const char* error;    // expected JSON-error text when reading fails
};

TEST(ReleaseManifest, ReadingTable) {
  // Leading "v"s are dropped, even two of them. A null `version` counts as absent and lets `name`
  // take its place, and null `notes`, `pub_date` and `platforms` are accepted. The top-level `url`
  // and `signature` are required only when there is no `platforms` map. Their absence has its own
  // wording, unlike the "missing field" text for an entry inside the map. A broken entry fails the
  // whole manifest, because reading does not know yet which platform will be asked for.
  const ReadCase cases[] = {
      {R"({"version":"1.2.0","url":"https://h/p.exe","signature":"s"})", "1.2.0", nullptr},
      {R"({"version":"v2.0.0","url":"https://h/p.exe","signature":"s"})", "2.0.0", nullptr},
      {R"({"version":"vv1.2.0","url":"https://h/p.exe","signature":"s"})", "1.2.0", nullptr},
      {R"({"name":"1.3.0","url":"https://h/p.exe","signature":"s"})", "1.3.0", nullptr},
      {R"({"version":null,"name":"1.4.0","url":"https://h/p.exe","signature":"s"})", "1.4.0", nullptr},
      {R"({"version":"1.0.1+7","notes":null,"pub_date":null,"url":"https://h/p","signature":"s","extra":[1]})",
       "1.0.1+7", nullptr},
      {R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"https://h/p","signature":"s"}}})", "1.2.0", nullptr},
      {R"({"version":"1.2.0","platforms":null,"url":"https://h/p","signature":"s"})", "1.2.0", nullptr},
      {R"({"url":"https://h/p.exe","signature":"s"})", nullptr, "missing field `version`"},
      {R"({"version":null,"url":"https://h/p.exe","signature":"s"})", nullptr, "missing field `version`"},
      {R"({"version":5,"url":"https://h/p.exe","signature":"s"})", nullptr,
       "invalid type: integer `5`, expected a string"},
      {R"({"version":"1.2.0","signature":"s"})", nullptr, "the `url` field was not set on the updater response"},
      {R"({"version":"1.2.0","url":null,"signature":"s"})", nullptr,
       "the `url` field was not set on the updater response"},
      {R"({"version":"1.2.0","url":"https://h/p"})", nullptr,
       "the `signature` field was not set on the updater response"},
      {R"({"version":"1.2.0","url":"https://h/p","signature":true})", nullptr,
       "invalid type: boolean `true`, expected a string"},
      {R"({"version":"1.2.0","notes":["a"],"url":"https://h/p","signature":"s"})", nullptr,
       "invalid type: sequence, expected a string"},
      {R"({"version":"1.2.0","platforms":{"linux-x86_64":{"signature":"s"}}})", nullptr, "missing field `url`"},
      {R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://h/p"}}})", nullptr,
       "missing field `signature`"},
      {R"({"version":"1.2.0","platforms":[]})", nullptr, "invalid type: sequence, expected a map"},
      {R"(["1.2.0"])", nullptr, "invalid type: sequence, expected struct ReleaseManifest"},
      {R"("1.2.0")", nullptr, "invalid type: string \"1.2.0\", expected struct ReleaseManifest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // The parser throws on malformed text, so each row must be valid JSON; what is tested is the
    // shape of the value, not its syntax.
    const auto manifest = ReleaseManifest::from_json(nlohmann::json::parse(c.json));
    if (c.version != nullptr) {
      // Stops before the dereference below and prints the reading error.
      ASSERT_TRUE(manifest.has_value()) << manifest.error().text();
      EXPECT_EQ(manifest->version.to_string(), c.version);
    } else {
      ASSERT_FALSE(manifest.has_value());
      // The kind is checked along with the text, so an error with the right words but the wrong
      // category still fails.
      EXPECT_EQ(manifest.error().kind(), UpdateErrorKind::json);
      EXPECT_EQ(manifest.error().text(), c.error);
    }
  }
}

// "1.2" lacks the patch number. Unlike a missing field, it is refused by the version parser, whose
// message has to come through unchanged.
TEST(ReleaseManifest, BadVersionIsAJsonErrorWithTheParserText) {
  const auto manifest =
      ReleaseManifest::from_json(nlohmann::json::parse(R"({"version":"1.2","url":"https://h/p","signature":"s"})"));
  ASSERT_FALSE(manifest.has_value());
  EXPECT_EQ(manifest.error().kind(), UpdateErrorKind::json);
  // The expected text is taken from the parser at run time, so rewording the parser's message does
  // not break this test.
  EXPECT_EQ(manifest.error().text(), base::SemVer::parse("1.2").error().text);
}

// "p.exe" has no scheme and there is no base address to resolve it against, so it is refused while
// reading, before any package is selected.
TEST(ReleaseManifest, RelativeUrlIsAJsonError) {
  const auto manifest =
      ReleaseManifest::from_json(nlohmann::json::parse(R"({"version":"1.2.0","url":"p.exe","signature":"s"})"));
  ASSERT_FALSE(manifest.has_value());
  EXPECT_EQ(manifest.error().kind(), UpdateErrorKind::json);
  // Compared with the URL parser's own message, which must be passed on without a prefix, unlike
  // the one for `pub_date`.
  EXPECT_EQ(manifest.error().text(), base::Url::parse("p.exe").error().text);
}

TEST(ReleaseManifest, KeepsNotesAndDate) {
  const auto manifest = ReleaseManifest::from_json(nlohmann::json::parse(
      R"({"version":"1.2.0","notes":"Fixes","pub_date":"2026-01-02T03:04:05Z","url":"https://h/p","signature":"s"})"));
  ASSERT_TRUE(manifest.has_value()) << manifest.error().text();
  EXPECT_EQ(manifest->notes, "Fixes");
  ASSERT_TRUE(manifest->pub_date.has_value());
  // The date is held as a parsed time, not as text, so it is formatted again for the comparison;
  // the UTC input must come back unchanged.
  EXPECT_EQ(base::format_rfc3339(*manifest->pub_date).value(), "2026-01-02T03:04:05Z");
  // The package is optional because a manifest may carry a `platforms` map instead. Here it is
  // filled from the top-level `url` and `signature`.
  ASSERT_TRUE(manifest->package.has_value());
  EXPECT_EQ(manifest->package->url.href(), "https://h/p");
  EXPECT_EQ(manifest->package->signature, "s");
}

TEST(ReleaseManifest, BadPubDateNamesTheField) {
  // Three ways to fail: no date at all, a day that does not exist because 2021 is not a leap year,
  // and a space where the "T" belongs.
  for (const char* date : {"yesterday", "2021-02-29T00:00:00Z", "2026-01-02 03:04:05"}) {
    SCOPED_TRACE(date);
    // A list made up of pairs that each start with a string becomes a JSON object, not an array.
    nlohmann::json value = {{"version", "1.2.0"}, {"pub_date", date}, {"url", "https://h/p"}, {"signature", "s"}};
    const auto manifest = ReleaseManifest::from_json(value);
    ASSERT_FALSE(manifest.has_value());
    EXPECT_EQ(manifest.error().kind(), UpdateErrorKind::json);
    // The field name is put in front of the date parser's text, so the reader learns which value
    // was wrong.
    EXPECT_EQ(manifest.error().text(), "invalid value for `pub_date`: " + base::parse_rfc3339(date).error().text);
  }
}

// Describes one choice of package from a manifest that reads without error; a failure row fails in
// `select`, not in `from_json`.
struct SelectCase {
  const char* name;
  const char* json;
  // When set, it replaces the keys derived from system, architecture and bundle type.
  std::optional<std::string> custom_target;
  const char* key;  // chosen key, or nullptr on failure
  // Holds the expected URL when `key` is set, otherwise the expected error text.
  const char* url_or_error;
};

TEST(ReleaseManifest, SelectionTable) {
  // Without a custom target the candidates are "windows-x86_64-nsis", then "windows-x86_64". The
  // first row lists the plain key first and still expects the installer key, so the order of the
  // candidates decides, not that of the map. Without a map the top-level package is taken and
  // reported under the first candidate. A custom target has no fallback: "my-target" fails
  // although "windows-x86_64" is there.
  const SelectCase cases[] = {
      {"installer key first",
       R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"https://h/plain","signature":"a"},
           "windows-x86_64-nsis":{"url":"https://h/nsis","signature":"b"}}})",
       std::nullopt, "windows-x86_64-nsis", "https://h/nsis"},
      {"fallback key",
       R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"https://h/plain","signature":"a"}}})", std::nullopt,
       "windows-x86_64", "https://h/plain"},
      {"static form ignores top-level url",
       R"({"version":"1.0.0","url":"https://h/top","signature":"t",
           "platforms":{"windows-x86_64":{"url":"https://h/plain","signature":"a"}}})",
       std::nullopt, "windows-x86_64", "https://h/plain"},
      {"dynamic form takes the first candidate", R"({"version":"1.0.0","url":"https://h/top","signature":"t"})",
       std::nullopt, "windows-x86_64-nsis", "https://h/top"},
      {"no key", R"({"version":"1.0.1","platforms":{"linux-x86_64":{"url":"https://h/l","signature":"a"}}})",
       std::nullopt, nullptr,
       "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were found in the "
       "response `platforms` object"},
      {"custom target found", R"({"version":"1.0.0","platforms":{"my-target":{"url":"https://h/m","signature":"a"}}})",
       std::string("my-target"), "my-target", "https://h/m"},
      {"custom target missing",
       R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"https://h/plain","signature":"a"}}})",
       std::string("my-target"), nullptr, "the platform `my-target` was not found in the response `platforms` object"},
      {"custom target dynamic", R"({"version":"1.0.0","url":"https://h/top","signature":"t"})",
       std::string("my-target"), "my-target", "https://h/top"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto manifest = ReleaseManifest::from_json(nlohmann::json::parse(c.json));
    // Needed before `select` can be called on the value.
    ASSERT_TRUE(manifest.has_value()) << manifest.error().text();
    const auto candidates = target_candidates("windows", "x86_64", BundleType::nsis, c.custom_target);
    // The flag says where the candidates came from, which the list alone cannot show, as a build
    // without a bundle type also has a single key. The error wording depends on it: one names the
    // missing custom platform, the other lists the fallback keys.
    const auto chosen = manifest->select(candidates, c.custom_target.has_value());
    if (c.key != nullptr) {
      ASSERT_TRUE(chosen.has_value()) << chosen.error().text();
      // The chosen key is checked besides the URL, because in the dynamic form the URL is the same
      // whichever candidate is reported.
      EXPECT_EQ(chosen->key, c.key);
      EXPECT_EQ(chosen->package.url.href(), c.url_or_error);
    } else {
      ASSERT_FALSE(chosen.has_value());
      EXPECT_EQ(chosen.error().text(), c.url_or_error);
    }
  }
}

TEST(UpdateTarget, CandidateKeys) {
  using Keys = std::vector<std::string>;
  // The order matters, because `select` takes the first key it finds: the key with the installer
  // type has to come before the general one.
  EXPECT_EQ(target_candidates("windows", "x86_64", BundleType::nsis, std::nullopt),
            (Keys{"windows-x86_64-nsis", "windows-x86_64"}));
  // Without a bundle type no suffix is added, which leaves one key and no duplicate.
  EXPECT_EQ(target_candidates("linux", "x86_64", BundleType::none, std::nullopt), (Keys{"linux-x86_64"}));
  EXPECT_EQ(target_candidates("linux", "x86_64", BundleType::appimage, std::nullopt),
            (Keys{"linux-x86_64-appimage", "linux-x86_64"}));
  // The custom name stands alone; system, architecture and the deb type add nothing to it.
  EXPECT_EQ(target_candidates("linux", "x86_64", BundleType::deb, std::string("custom")), (Keys{"custom"}));
  EXPECT_EQ(bundle_type_from_code("NSS"), BundleType::nsis);
  EXPECT_EQ(bundle_type_from_code("MSI"), BundleType::msi);
  // An empty code is a valid answer meaning no bundle type, not an error.
  EXPECT_EQ(bundle_type_from_code(""), BundleType::none);
  // This word does not find its way into the keys: the same type above gives "linux-x86_64",
  // without "-unknown".
  EXPECT_EQ(bundle_type_word(BundleType::none), "unknown");
  EXPECT_EQ(bundle_type_word(BundleType::appimage), "appimage");
}

}  // namespace
}  // namespace quillbox::update
