// SPDX-License-Identifier: MIT
#include "app/status_page.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace quillbox::app {
namespace {

using host::LoadFailure;
using host::StatusScreen;

// Checks the page shown in place of a site that failed to load, both as separate words and as
// finished HTML. Each failure kind goes through `status_words` for its heading and retry note,
// then through `render_status_page` with the same screen, where a heading and a Retry link must be
// present and no script. A second test feeds in hostile names and addresses to check escaping.
TEST(StatusPage, SaysWhatHappenedInPlainWordsForEachFailure) {
  struct Case {
    StatusScreen screen;
    const char* heading;
    const char* note;
  };
  // The delay picks the wording: 1 gives "second", other values "seconds", and no delay gives an
  // empty note.
  const Case cases[] = {
      {{LoadFailure::offline, std::nullopt, "https://a.example/", std::chrono::seconds(5)},
       "You are offline",
       "Trying again in 5 seconds."},
      {{LoadFailure::unreachable, std::nullopt, "https://a.example/", std::chrono::seconds(1)},
       "Quillbox can\u2019t reach its server",
       "Trying again in 1 second."},
      {{LoadFailure::server_error, 503, "https://a.example/", std::chrono::seconds(2)},
       "The server is having trouble",
       "Trying again in 2 seconds."},
      {{LoadFailure::timed_out, std::nullopt, "https://a.example/", std::chrono::seconds(30)},
       "The server is taking too long",
       "Trying again in 30 seconds."},
      {{LoadFailure::crashed, std::nullopt, "https://a.example/", std::nullopt}, "The page keeps stopping", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    const StatusWords words = status_words("Quillbox", c.screen);
    EXPECT_EQ(words.heading, c.heading);
    EXPECT_EQ(words.retry_note, c.note);
    const std::string html = render_status_page("Quillbox", c.screen);
    EXPECT_NE(html.find("<h1>"), std::string::npos);
    EXPECT_NE(html.find(">Retry</a>"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
  }
  // Index 2 is the server error row, so moving rows breaks this line. Its status code belongs in
  // the explanation, not the heading.
  EXPECT_NE(status_words("Quillbox", cases[2].screen).explanation.find("(HTTP 503)"), std::string::npos);
}

TEST(StatusPage, TheRetryLinkIsEscapedAndOnlyEverAWebAddress) {
  const std::string html = render_status_page(
      "Quill<box>",
      {LoadFailure::unreachable, std::nullopt, "https://a.example/?q=\"><script>x</script>", std::nullopt});
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  // The quote must be escaped as well as the angle brackets, or the address would end the `href`
  // attribute early.
  EXPECT_NE(html.find("href=\"https://a.example/?q=&quot;&gt;&lt;script&gt;"), std::string::npos);
  EXPECT_NE(html.find("Quill&lt;box&gt;"), std::string::npos);
  const std::string js =
      render_status_page("Quillbox", {LoadFailure::unreachable, std::nullopt, "javascript:alert(1)", std::nullopt});
  EXPECT_EQ(js.find("javascript:"), std::string::npos);
  // For an address that is not a web address the whole retry element is left out, not just its
  // target.
  EXPECT_EQ(js.find("id=\"retry\""), std::string::npos);
}

}  // namespace
}  // namespace quillbox::app
