// SPDX-License-Identifier: MIT
#pragma once
// One request on a custom scheme of the host and its response: what a web view back end hands
// over and what the scheme's handler answers, passed between them as they are.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/http/http_headers.hpp"

namespace quillbox::base {

struct SchemeRequest {
  std::string method;
  std::string url;      // the full request URL
  HttpHeaders headers;  // as the engine gave them, repeats and casing kept
  std::vector<std::uint8_t> body;
};

struct SchemeResponse {
  int status = 200;
  HttpHeaders headers;  // a "Content-Type" entry here is also the response's content type
  std::vector<std::uint8_t> body;
};

// Delivers the one response of a request. Callable once, from any thread; whoever made it carries
// the answer to where it belongs. Dropping it unanswered sends no reply, but the back end still
// ends the engine's request (the page sees a failed load), so a refused request holds nothing.
using SchemeResponder = std::function<void(SchemeResponse)>;

}  // namespace quillbox::base
