// SPDX-License-Identifier: MIT
#include "base/url/last_parsed_url.hpp"

#include <utility>

namespace quillbox::base {

// Parses again only when the text differs from the last one, and remembers a failure as well as a
// success.
std::optional<Url> LastParsedUrl::parse(std::string_view text) {
  std::lock_guard lock(m_mutex);
  // Without m_filled, a first call with empty text would match the initial m_text and skip the
  // parse.
  if (!m_filled || m_text != text) {
    auto parsed = Url::parse(text);
    m_url = parsed ? std::optional<Url>(std::move(*parsed)) : std::nullopt;
    m_text = text;
    m_filled = true;
  }
  return m_url;
}

}  // namespace quillbox::base
