// SPDX-License-Identifier: MIT
// The neutral parts of the HTTP client: request defaults, header fields, lengths and texts.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "base/http/http_client.hpp"

namespace quillbox::base {
namespace {

TEST(HttpHelpers, QuietLimitsDefaultToAMinute) {
  const HttpRequest defaults;
  EXPECT_EQ(defaults.low_speed_timeout, std::chrono::minutes(1));
  EXPECT_LE(defaults.connect_timeout, std::chrono::minutes(1));
  EXPECT_FALSE(defaults.allow_insecure_redirects);
  EXPECT_FALSE(defaults.max_body_bytes.has_value());
}

TEST(HttpHelpers, AnnouncedContentLength) {
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"123", 123},
      {"+123", 123},
      {"0", 0},
      {"18446744073709551615", 18446744073709551615ULL},
      {"18446744073709551616", std::nullopt},
      {"-1", std::nullopt},
      {"12a", std::nullopt},
      {"", std::nullopt},
      {"1 2", std::nullopt},
      {"\xC3\xA9"
       "1",
       std::nullopt},
      {"++1", std::nullopt},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    HttpHeaders headers;
    headers.add("content-LENGTH", value);
    EXPECT_EQ(announced_content_length(headers), expected);
  }
  EXPECT_EQ(announced_content_length(HttpHeaders{}), std::nullopt);
}

TEST(HttpHelpers, HeaderFields) {
  HttpHeaders headers = {{"Accept", "a"}, {"X-Twice", "1"}, {"x-TWICE", "2"}, {"X-Twic\xC5", "3"}};
  EXPECT_EQ(*headers.find("ACCEPT"), "a");
  EXPECT_EQ(*headers.find("x-twice"), "1") << "the first";
  EXPECT_EQ(headers.combined("X-TWICE"), "1, 2") << "in order; only ASCII letters fold";
  EXPECT_EQ(headers.combined("x-twic\xE5"), std::nullopt);
  EXPECT_EQ(headers.combined("X-Twic"), std::nullopt);

  headers.set("x-twice", "3");
  EXPECT_EQ(headers, (HttpHeaders{{"Accept", "a"}, {"X-Twice", "3"}, {"X-Twic\xC5", "3"}}))
      << "the first keeps its place and casing, repeats go";
  headers.set("Added", "4");
  headers.remove("ACCEPT");
  EXPECT_EQ(headers, (HttpHeaders{{"X-Twice", "3"}, {"X-Twic\xC5", "3"}, {"Added", "4"}}));
}

TEST(HttpHelpers, ErrorTexts) {
  const std::pair<HttpErrorKind, const char*> cases[] = {
      {HttpErrorKind::builder, "builder error"},
      {HttpErrorKind::request, "error sending request"},
      {HttpErrorKind::body, "request or response body error"},
      {HttpErrorKind::decode, "error decoding response body"},
      {HttpErrorKind::redirect, "error following redirect"},
      {HttpErrorKind::upgrade, "error upgrading connection"},
  };
  for (const auto& [kind, text] : cases) {
    EXPECT_EQ((HttpError{kind, HttpFailure::other, "", ""}.text()), text);
    EXPECT_EQ((HttpError{kind, HttpFailure::other, "https://a.example/x", ""}.text()),
              std::string(text) + " for url (https://a.example/x)");
  }
  EXPECT_EQ(standard_reason_phrase(404), "Not Found");
  EXPECT_EQ(standard_reason_phrase(599), std::nullopt);
}

}  // namespace
}  // namespace quillbox::base
