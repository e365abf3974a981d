// SPDX-License-Identifier: MIT
#include "app/updater_settings.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillbox::app {
namespace {

using nlohmann::json;

// Exercises the reader of the updater's JSON settings, both from raw text and from a value that is
// already parsed, and pins down the error text for bad input. A test passes a JSON literal to
// read_updater_settings_text or read_updater_settings, asserts whether a result came back, and
// then compares fields or the error. The two readers have to agree, except where a key is
// literally repeated, because parsing drops the repeat before the second reader can see it. The
// tests share no state.
TEST(UpdaterSettingsRead, CamelCaseAndKebabCaseKeys) {
  const char* texts[] = {
      R"({"endpoints": ["https://a.test/latest.json", "https://b.test/{{target}}/{{arch}}"],
          "pubkey": "a2V5",
          "windows": {"installMode": "quiet", "installerArgs": ["/D=C:\\x", "/NCRC"]},
          "dangerousInsecureTransportProtocol": false,
          "dangerousAcceptInvalidCerts": true,
          "dangerousAcceptInvalidHostnames": true})",
      R"({"endpoints": ["https://a.test/latest.json", "https://b.test/{{target}}/{{arch}}"],
          "pubkey": "a2V5",
          "windows": {"install-mode": "quiet", "installer-args": ["/D=C:\\x", "/NCRC"]},
          "dangerous-insecure-transport-protocol": false,
          "dangerous-accept-invalid-certs": true,
          "dangerous-accept-invalid-hostnames": true})",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    // Both spellings of the keys go through both readers, so four results meet the same
    // expectations. The braced list keeps the two results alive for the whole inner loop.
    for (const auto& settings : {read_updater_settings(json::parse(text)), read_updater_settings_text(text)}) {
      ASSERT_TRUE(settings.has_value()) << settings.error().text;
      ASSERT_EQ(settings->endpoints.size(), 2u);
      EXPECT_EQ(settings->endpoints[0].href(), "https://a.test/latest.json");
      // href() gives the path percent-encoded, `{` as %7B and `}` as %7D. Code that fills in a
      // placeholder from href() therefore meets `%7B%7Btarget%7D%7D`, not `{{target}}`.
      EXPECT_EQ(settings->endpoints[1].href(), "https://b.test/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D");
      EXPECT_EQ(settings->pubkey, "a2V5");
      ASSERT_TRUE(settings->windows.has_value());
      EXPECT_EQ(settings->install_mode(), WindowsInstallMode::quiet);
      // The raw string holds two backslashes, which JSON unescapes to one. The C++ literal here
      // also stands for one backslash, so the two sides are equal.
      EXPECT_EQ(settings->windows->installer_args, (std::vector<std::string>{"/D=C:\\x", "/NCRC"}));
      EXPECT_FALSE(settings->dangerous_insecure_transport_protocol);
      EXPECT_TRUE(settings->dangerous_accept_invalid_certs);
      EXPECT_TRUE(settings->dangerous_accept_invalid_hostnames);
    }
  }
}

TEST(UpdaterSettingsRead, Defaults) {
  // An unknown key is skipped even when its value is an object, and pubkey alone is enough for a
  // valid result.
  auto settings = read_updater_settings_text(R"({"pubkey": "a2V5", "unknownKey": {"x": 1}})");
  ASSERT_TRUE(settings.has_value()) << settings.error().text;
  EXPECT_TRUE(settings->endpoints.empty());
  EXPECT_FALSE(settings->windows.has_value());
  // install_mode() can be called without a windows block: it falls back to passive rather than
  // needing the optional to be set.
  EXPECT_EQ(settings->install_mode(), WindowsInstallMode::passive);
  EXPECT_FALSE(settings->dangerous_insecure_transport_protocol);
  EXPECT_FALSE(settings->dangerous_accept_invalid_certs);
  EXPECT_FALSE(settings->dangerous_accept_invalid_hostnames);

  // An empty windows object still counts as present, so the optional is set and its members hold
  // their defaults.
  settings = read_updater_settings(json{{"pubkey", "k"}, {"windows", json::object()}});
  ASSERT_TRUE(settings.has_value()) << settings.error().text;
  ASSERT_TRUE(settings->windows.has_value());
  EXPECT_EQ(settings->windows->install_mode, WindowsInstallMode::passive);
  EXPECT_TRUE(settings->windows->installer_args.empty());

  // A null windows block reads as an absent one. The same leniency does not hold for pubkey, where
  // null is a type error in the failure table.
  settings = read_updater_settings(json{{"pubkey", "k"}, {"windows", nullptr}});
  ASSERT_TRUE(settings.has_value()) << settings.error().text;
  EXPECT_FALSE(settings->windows.has_value());
}

TEST(UpdaterSettingsRead, InstallModes) {
  const std::pair<const char*, WindowsInstallMode> table[] = {
      {"basicUi", WindowsInstallMode::basic_ui},
      {"quiet", WindowsInstallMode::quiet},
      {"passive", WindowsInstallMode::passive},
  };
  for (const auto& [name, mode] : table) {
    SCOPED_TRACE(name);
    // nlohmann turns a braced list of pairs that start with a string into an object, so for
    // `quiet` this builds {"pubkey": "k", "windows": {"installMode": "quiet"}}.
    auto settings = read_updater_settings(json{{"pubkey", "k"}, {"windows", {{"installMode", name}}}});
    ASSERT_TRUE(settings.has_value()) << settings.error().text;
    EXPECT_EQ(settings->install_mode(), mode);
    // The mode's name must be the spelling that was read, so the reader and
    // windows_install_mode_name have to change together.
    EXPECT_EQ(update::windows_install_mode_name(mode), name);
  }
}

// One rejected input and its error. The error is compared whole, not as a prefix, so a change of
// wording in the reader has to be repeated in the rows.
struct FailureCase {
  const char* text;
  const char* error;
  bool parsed_value_sees_it = true;  // false: only the raw text shows a key given twice
};

TEST(UpdaterSettingsRead, Failures) {
  // Two spellings of one setting count as a duplicate, and the rows that mix them expect the
  // camelCase name in the error. A kebab-case key repeated as such is reported in kebab-case. One
  // insecure endpoint refuses the whole settings object, even when it comes after a good one, and
  // an explicit false for the insecure transport flag acts like leaving it out.
  const FailureCase table[] = {
      {R"({})", "missing field `pubkey`"},
      {R"({"endpoints": ["https://a.test/"], "windows": {"installMode": "quiet"}})", "missing field `pubkey`"},
      {R"({"pubkey": "a", "pubkey": "b"})", "duplicate field `pubkey`", false},
      {R"({"pubkey": "a", "endpoints": [], "endpoints": []})", "duplicate field `endpoints`", false},
      {R"({"pubkey": "a", "dangerous-accept-invalid-certs": true, "dangerous-accept-invalid-certs": true})",
       "duplicate field `dangerous-accept-invalid-certs`", false},
      {R"({"pubkey": "a", "dangerousAcceptInvalidCerts": true, "dangerous-accept-invalid-certs": true})",
       "duplicate field `dangerousAcceptInvalidCerts`"},
      {R"({"pubkey": "a", "windows": {"installMode": "quiet", "install-mode": "quiet"}})",
       "duplicate field `installMode`"},
      {R"({"pubkey": "a", "windows": {"installerArgs": [], "installerArgs": []}})", "duplicate field `installerArgs`",
       false},
      {R"({"pubkey": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"pubkey": null})", "invalid type: null, expected a string"},
      {R"({"pubkey": "k", "endpoints": "https://a.test/"})",
       R"(invalid type: string "https://a.test/", expected a sequence)"},
      {R"({"pubkey": "k", "dangerousInsecureTransportProtocol": "yes"})",
       R"(invalid type: string "yes", expected a boolean)"},
      {R"({"pubkey": "k", "dangerous-accept-invalid-hostnames": 1.5})",
       "invalid type: floating point `1.5`, expected a boolean"},
      {R"({"pubkey": "k", "windows": {"installerArgs": [true]}})", "invalid type: boolean `true`, expected a string"},
      {R"({"pubkey": "k", "windows": {"installMode": "loud"}})",
       "unknown variant `loud`, expected one of `basicUi`, `quiet`, `passive`"},
      {R"({"pubkey": "k", "windows": []})", "invalid type: sequence, expected struct WindowsConfig"},
      {R"([])", "invalid type: sequence, expected struct UpdaterSettings"},
      {R"({"pubkey": "k", "endpoints": ["http://a.test/latest.json"]})",
       "The configured updater endpoint must use a secure protocol like `https`."},
      {R"({"pubkey": "k", "endpoints": ["https://a.test/", "ftp://a.test/latest.json"]})",
       "The configured updater endpoint must use a secure protocol like `https`."},
      {R"({"pubkey": "k", "dangerousInsecureTransportProtocol": false, "endpoints": ["http://a.test/"]})",
       "The configured updater endpoint must use a secure protocol like `https`."},
  };
  for (const FailureCase& row : table) {
    SCOPED_TRACE(row.text);
    auto from_text = read_updater_settings_text(row.text);
    ASSERT_FALSE(from_text.has_value());
    EXPECT_EQ(from_text.error().text, row.error);
    // json::parse keeps a single value for a repeated key, so {"pubkey": "a", "pubkey": "b"}
    // arrives here as a valid object with one pubkey. Mixed spellings are two different keys,
    // survive parsing and must be refused by both readers.
    if (row.parsed_value_sees_it) {
      auto from_value = read_updater_settings(json::parse(row.text));
      ASSERT_FALSE(from_value.has_value());
      EXPECT_EQ(from_value.error().text, row.error);
    }
  }
}

TEST(UpdaterSettingsRead, InsecureTransportAllowsHttp) {
  // The flag stands before the endpoints in the first text and after them in the second, so the
  // scheme check must not depend on the order of the keys.
  for (const char* text : {R"({"pubkey": "k", "dangerousInsecureTransportProtocol": true,
                              "endpoints": ["http://127.0.0.1:8080/latest.json"]})",
                           R"({"endpoints": ["http://127.0.0.1:8080/latest.json"], "pubkey": "k",
                              "dangerous-insecure-transport-protocol": true})"}) {
    SCOPED_TRACE(text);
    auto settings = read_updater_settings_text(text);
    ASSERT_TRUE(settings.has_value()) << settings.error().text;
    EXPECT_TRUE(settings->dangerous_insecure_transport_protocol);
    ASSERT_EQ(settings->endpoints.size(), 1u);
    EXPECT_EQ(settings->endpoints.front().href(), "http://127.0.0.1:8080/latest.json");
  }
}

TEST(UpdaterSettingsRead, InvalidEndpointUrlAndMalformedText) {
  // The inner braces make a one-element array, so the failure comes from the URL inside it and not
  // from the type of endpoints.
  auto settings = read_updater_settings(json{{"pubkey", "k"}, {"endpoints", {"not a url"}}});
  ASSERT_FALSE(settings.has_value());
  // Just the start of the message is fixed here; whatever follows it may vary.
  EXPECT_TRUE(settings.error().text.starts_with(R"(invalid value: string "not a url", expected a URL)"))
      << settings.error().text;
  // Text that ends in the middle of an object must come back as an error value, not as an
  // exception from the JSON parser. Its wording is left open.
  settings = read_updater_settings_text(R"({"pubkey": "k",)");
  ASSERT_FALSE(settings.has_value());
  EXPECT_FALSE(settings.error().text.empty());
}

}  // namespace
}  // namespace quillbox::app
