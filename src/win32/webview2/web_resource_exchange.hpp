// SPDX-License-Identifier: MIT
#pragma once
// Requests the runtime intercepted for the host's own schemes, and the responses the host gives
// back, translated between the runtime's objects and the host's portable records.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/http/scheme_message.hpp"
#include "base/result.hpp"
#include "win32/webview2/com_ptr.hpp"
#include "win32/webview2/webview2_abi.hpp"

namespace quillbox::host::win32::webview2 {

// Method, full URL and headers in the runtime's order; the body is left untouched (empty here).
// Fails with the runtime's code. Thread: UI.
result<base::SchemeRequest, HRESULT> read_web_request_head(ICoreWebView2WebResourceRequest& request);

struct RequestBody {
  std::vector<std::uint8_t> bytes;
  bool too_large = false;  // over the limit: nothing kept
};

// The body, read to its end when it holds at most `limit` bytes. A stream that states a larger
// size is not read at all; one that does not is read no further than one byte past the limit.
// Fails with the runtime's code. Thread: UI.
result<RequestBody, HRESULT> read_web_request_body(ICoreWebView2WebResourceRequest& request, std::size_t limit);

// The raw header block the runtime takes: "Name: value" lines joined by CR LF. Thread: any.
std::wstring response_header_block(const base::HttpHeaders& headers);

// The standard reason phrase of an HTTP status ("OK", "Not Found", ...); empty when unknown.
// Thread: any.
std::wstring reason_phrase(int status);

// A response object of `environment` holding `response`; an empty body is sent as no content.
// Fails with the runtime's code. Thread: UI.
result<com_ptr<ICoreWebView2WebResourceResponse>, HRESULT> make_web_response(ICoreWebView2Environment& environment,
                                                                             const base::SchemeResponse& response);

}  // namespace quillbox::host::win32::webview2
