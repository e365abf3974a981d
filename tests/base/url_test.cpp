// SPDX-License-Identifier: MIT
#include "base/url/url.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using quillbox::base::Url;

// Inputs whose expected host needs the full Unicode IDNA mapping and normalization tables,
// which the domain code does not carry. Every other entry of the data must pass.
const std::set<std::string> known_failing_inputs = {};

bool is_high_surrogate(unsigned v) { return v >= 0xD800 && v <= 0xDBFF; }
bool is_low_surrogate(unsigned v) { return v >= 0xDC00 && v <= 0xDFFF; }

std::optional<unsigned> read_escape(const std::string& text, std::size_t pos) {
  if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') return std::nullopt;
  return static_cast<unsigned>(std::stoul(text.substr(pos + 2, 4), nullptr, 16));
}

// The data holds lone surrogate escapes, which a page's URL API receives as U+FFFD. Doing the
// same replacement before JSON parsing keeps the JSON reader strict.
std::string replace_lone_surrogates(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      out.push_back(text[i++]);
      continue;
    }
    const auto unit = read_escape(text, i);
    if (!unit) {
      out.append(text, i, 2);
      i += 2;
      continue;
    }
    if (is_high_surrogate(*unit)) {
      const auto next = read_escape(text, i + 6);
      if (next && is_low_surrogate(*next)) {
        out.append(text, i, 12);
        i += 12;
        continue;
      }
    }
    if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) {
      out += "\\uFFFD";
    } else {
      out.append(text, i, 6);
    }
    i += 6;
  }
  return out;
}

nlohmann::json load_test_data() {
  std::ifstream file(QUILLBOX_TEST_DATA_DIR "/urltestdata.json", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(replace_lone_surrogates(text.str()));
}

// Returns the mismatches of one entry, empty when it passes.
std::vector<std::string> check_entry(const nlohmann::json& entry) {
  std::vector<std::string> problems;
  const std::string input = entry.at("input").get<std::string>();
  const bool expect_failure = entry.value("failure", false);
  std::optional<Url> base;
  if (entry.contains("base") && !entry.at("base").is_null()) {
    auto parsed_base = Url::parse(entry.at("base").get<std::string>());
    if (!parsed_base) {
      if (!expect_failure) problems.push_back("base did not parse: " + parsed_base.error().text);
      return problems;
    }
    base = *parsed_base;
  }
  const auto url = Url::parse(input, base ? &*base : nullptr);
  if (expect_failure) {
    if (url) problems.push_back("parsed as " + url->href() + " but should fail");
    return problems;
  }
  if (!url) {
    problems.push_back("failed: " + url.error().text);
    return problems;
  }
  const auto compare = [&](const char* key, const std::string& actual) {
    if (!entry.contains(key)) return;
    const std::string expected = entry.at(key).get<std::string>();
    if (actual != expected)
      problems.push_back(std::string(key) + " is \"" + actual + "\", expected \"" + expected + "\"");
  };
  compare("href", url->href());
  compare("origin", url->origin());
  compare("protocol", url->protocol());
  compare("username", url->username());
  compare("password", url->password());
  compare("host", url->host());
  compare("hostname", url->hostname());
  compare("port", url->port());
  compare("pathname", url->pathname());
  compare("search", url->search());
  compare("hash", url->hash());
  return problems;
}

TEST(UrlTestData, EveryEntryMatchesTheReferenceResults) {
  const nlohmann::json data = load_test_data();
  ASSERT_TRUE(data.is_array());
  int total = 0;
  int passed = 0;
  std::vector<std::string> failing;
  for (const auto& entry : data) {
    if (!entry.is_object()) continue;  // plain strings are comments
    ++total;
    const std::string input = entry.at("input").get<std::string>();
    const std::vector<std::string> problems = check_entry(entry);
    if (problems.empty()) {
      ++passed;
      EXPECT_FALSE(known_failing_inputs.contains(input)) << "listed as failing but passes: " << input;
      continue;
    }
    failing.push_back(input);
    if (known_failing_inputs.contains(input)) continue;
    SCOPED_TRACE("input \"" + input + "\" base " + (entry.contains("base") ? entry.at("base").dump() : "none"));
    for (const auto& problem : problems) ADD_FAILURE() << problem;
  }
  std::cout << "url test data: " << passed << " of " << total << " passed\n";
  for (const auto& input : failing) std::cout << "  failing: " << nlohmann::json(input).dump() << '\n';
  EXPECT_EQ(total, 601);
}

struct OriginCase {
  const char* input;
  const char* href;
  const char* origin;
  const char* hostname;
  const char* port;
  std::optional<std::uint16_t> port_or_default;
  bool special;
  bool has_host;
};

class UrlOriginTest : public testing::TestWithParam<OriginCase> {};

TEST_P(UrlOriginTest, ReportsOriginAndPorts) {
  const OriginCase& c = GetParam();
  const auto url = Url::parse(c.input);
  ASSERT_TRUE(url) << url.error().text;
  EXPECT_EQ(url->href(), c.href);
  EXPECT_EQ(url->origin(), c.origin);
  EXPECT_EQ(url->hostname(), c.hostname);
  EXPECT_EQ(url->port(), c.port);
  EXPECT_EQ(url->port_or_default(), c.port_or_default);
  EXPECT_EQ(url->is_special(), c.special);
  EXPECT_EQ(url->has_host(), c.has_host);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UrlOriginTest,
    testing::Values(
        OriginCase{"https://a.example:443/", "https://a.example/", "https://a.example", "a.example", "", 443, true,
                   true},
        OriginCase{"https://a.example:8443/x", "https://a.example:8443/x", "https://a.example:8443", "a.example",
                   "8443", 8443, true, true},
        OriginCase{"http://A.Example:80", "http://a.example/", "http://a.example", "a.example", "", 80, true, true},
        OriginCase{"http://ipc.localhost/x", "http://ipc.localhost/x", "http://ipc.localhost", "ipc.localhost", "", 80,
                   true, true},
        OriginCase{"ipc://localhost/greet", "ipc://localhost/greet", "null", "localhost", "", std::nullopt, false,
                   true},
        OriginCase{"ipc://localhost:80/greet", "ipc://localhost:80/greet", "null", "localhost", "80", 80, false, true},
        OriginCase{"frontend://localhost/index.html", "frontend://localhost/index.html", "null", "localhost", "",
                   std::nullopt, false, true},
        OriginCase{"wss://[0:0::1]:443/", "wss://[::1]/", "wss://[::1]", "[::1]", "", 443, true, true},
        OriginCase{"ws://127.1:81", "ws://127.0.0.1:81/", "ws://127.0.0.1:81", "127.0.0.1", "81", 81, true, true},
        OriginCase{"file:///C:/x", "file:///C:/x", "null", "", "", std::nullopt, true, true},
        OriginCase{"about:blank", "about:blank", "null", "", "", std::nullopt, false, false},
        OriginCase{"https://bücher.example/", "https://xn--bcher-kva.example/", "https://xn--bcher-kva.example",
                   "xn--bcher-kva.example", "", 443, true, true}));

struct FailureCase {
  const char* input;
  const char* base;
};

TEST(UrlParse, RefusesMalformedInput) {
  const FailureCase cases[] = {
      {"https://a.example:65536/", nullptr}, {"http://[::1/", nullptr},      {"relative/path", nullptr},
      {"http://exa mple/", nullptr},         {"http://256.0.0.1/", nullptr}, {"http://1.2.3.4.5/", nullptr},
      {"http://a.b.c.xn--a/", nullptr},      {"http:", "about:blank"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto url = c.base != nullptr ? Url::parse(c.input, std::string_view(c.base)) : Url::parse(c.input);
    EXPECT_FALSE(url) << url->href();
  }
}

TEST(UrlParse, ResolvesAgainstABase) {
  const auto base = Url::parse("https://app.example/a/b/c?q#f");
  ASSERT_TRUE(base);
  const std::pair<const char*, const char*> cases[] = {
      {"../d", "https://app.example/a/d"},          {"?x", "https://app.example/a/b/c?x"},
      {"#g", "https://app.example/a/b/c?q#g"},      {"//other.example", "https://other.example/"},
      {"/%2e%2E/x/./y", "https://app.example/x/y"},
  };
  for (const auto& [input, href] : cases) {
    SCOPED_TRACE(input);
    const auto url = Url::parse(input, &*base);
    ASSERT_TRUE(url) << url.error().text;
    EXPECT_EQ(url->href(), href);
  }
}

}  // namespace
