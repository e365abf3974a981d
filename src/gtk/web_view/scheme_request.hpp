// SPDX-License-Identifier: MIT
#pragma once
// Reading a custom-scheme request of WebKit and answering it, from any thread.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "host/event_loop.hpp"
#include "host/web_view_options.hpp"

namespace quillbox::host::detail {

// Set by the page-side body guard on requests whose body it has turned into plain bytes.
inline constexpr std::string_view body_token_header = "Quillbox-Body-Token";
inline constexpr std::string_view body_too_large_text = "request body too large";
inline constexpr std::string_view body_unmarked_text =
    "request body rejected: send it as a string or an ArrayBuffer from the main document";

// Method, URL, headers (without the body token) and body of `request`. The body is read only
// when `may_read_body` (if set) admits the request from its head, and only when the request
// carries `body_token`: WebKit crashes while opening some bodies (Blob, File) in this process,
// and the guard turns those into bytes before they are sent and marks only what it sent. A
// request `may_read_body` refuses passes on with an empty body; one with a body method and no
// token fails with body_unmarked_text, whatever its head says (page code may hold the key); a
// body above max_web_request_body fails with body_too_large_text. Neither is read. Thread: UI.
result<base::SchemeRequest> read_scheme_request(
    WebKitURISchemeRequest* request, std::string_view body_token,
    const std::function<bool(const base::SchemeRequest& head)>& may_read_body);

// Answers `request` now. Thread: UI.
void finish_scheme_request(WebKitURISchemeRequest* request, base::SchemeResponse response);

// A responder for `request`, callable once from any thread; the answer is carried to the UI
// thread through `loop`. Keeps the request alive until then; dropped unanswered, it finishes the
// request with an error, so the engine lets go of it and its body. Thread: UI.
base::SchemeResponder make_responder(EventLoop& loop, WebKitURISchemeRequest* request);

}  // namespace quillbox::host::detail
