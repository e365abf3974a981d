// SPDX-License-Identifier: MIT
#pragma once
// The last address parsed, with its result: a caller that sees the same address again and again
// (every call from one page) parses it once.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/url/url.hpp"

namespace quillbox::base {

// Thread: any.
class LastParsedUrl {
 public:
  // As Url::parse(text), with nothing for text that does not parse.
  std::optional<Url> parse(std::string_view text);

 private:
  std::mutex m_mutex;
  bool m_filled = false;  // guarded by m_mutex, as are the two below
  std::string m_text;
  std::optional<Url> m_url;
};

}  // namespace quillbox::base
