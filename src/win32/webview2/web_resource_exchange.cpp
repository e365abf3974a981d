// SPDX-License-Identifier: MIT
#include "win32/webview2/web_resource_exchange.hpp"

#include <shlwapi.h>

#include <utility>

#include "win32/webview2/com_memory.hpp"
#include "win32/base/wide_text.hpp"

namespace quillbox::host::win32::webview2 {

namespace {

std::string take_utf8(LPWSTR text) { return base::win32::to_utf8(take_co_task_string(text).value_or(std::wstring())); }

// Reads to the end, or stops once more than `limit` bytes have come.
result<RequestBody, HRESULT> read_up_to(IStream& stream, std::size_t limit) {
  RequestBody body;
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    ULONG got = 0;
    const HRESULT hr = stream.Read(chunk, sizeof chunk, &got);
    if (FAILED(hr)) return unexpected(hr);
    // The stored size stays at or below limit, so the subtraction cannot wrap. With a limit of
    // 100000 and 65536 bytes stored, 34464 more are accepted, while 34465 discard the lot. The
    // test comes before the insert, so the excess is not stored.
    if (got > limit - body.bytes.size()) return RequestBody{{}, true};
    body.bytes.insert(body.bytes.end(), chunk, chunk + got);
    // S_FALSE or a short read: the end of the stream.
    if (hr != S_OK || got == 0) break;
  }
  return body;
}

}  // namespace

result<base::SchemeRequest, HRESULT> read_web_request_head(ICoreWebView2WebResourceRequest& request) {
  base::SchemeRequest out;
  LPWSTR text = nullptr;
  if (const HRESULT hr = request.get_Method(&text); FAILED(hr)) return unexpected(hr);
  out.method = take_utf8(text);
  // The old string now belongs to take_utf8, so the next getter must not find its pointer still
  // here.
  text = nullptr;
  if (const HRESULT hr = request.get_Uri(&text); FAILED(hr)) return unexpected(hr);
  out.url = take_utf8(text);

  com_ptr<ICoreWebView2HttpRequestHeaders> headers;
  if (const HRESULT hr = request.get_Headers(headers.put()); FAILED(hr)) return unexpected(hr);
  com_ptr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
  if (headers) {
    if (const HRESULT hr = headers->GetIterator(iterator.put()); FAILED(hr)) return unexpected(hr);
  }
  BOOL has = FALSE;
  while (iterator && SUCCEEDED(iterator->get_HasCurrentHeader(&has)) && has) {
    LPWSTR name = nullptr;
    LPWSTR value = nullptr;
    if (const HRESULT hr = iterator->GetCurrentHeader(&name, &value); FAILED(hr)) return unexpected(hr);
    std::string header_name = take_utf8(name);
    out.headers.add(std::move(header_name), take_utf8(value));
    BOOL next = FALSE;
    if (FAILED(iterator->MoveNext(&next)) || !next) break;
  }

  return out;
}

result<RequestBody, HRESULT> read_web_request_body(ICoreWebView2WebResourceRequest& request, std::size_t limit) {
  com_ptr<IStream> content;
  if (const HRESULT hr = request.get_Content(content.put()); FAILED(hr)) return unexpected(hr);
  if (!content) return RequestBody{};
  // A stated size over the limit is refused before a single byte is read.
  STATSTG stat{};
  // STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed. When Stat
  // fails, read_up_to still enforces the limit.
  if (SUCCEEDED(content->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart > limit) return RequestBody{{}, true};
  return read_up_to(*content, limit);
}

std::wstring response_header_block(const base::HttpHeaders& headers) {
  std::wstring block;
  for (const auto& [name, value] : headers) {
    if (!block.empty()) block += L"\r\n";
    block += base::win32::to_wide(name);
    block += L": ";
    block += base::win32::to_wide(value);
  }
  return block;
}

std::wstring reason_phrase(int status) {
  switch (status) {
    case 200: return L"OK";
    case 201: return L"Created";
    case 204: return L"No Content";
    case 206: return L"Partial Content";
    case 301: return L"Moved Permanently";
    case 302: return L"Found";
    case 304: return L"Not Modified";
    case 400: return L"Bad Request";
    case 401: return L"Unauthorized";
    case 403: return L"Forbidden";
    case 404: return L"Not Found";
    case 405: return L"Method Not Allowed";
    case 413: return L"Payload Too Large";
    case 416: return L"Range Not Satisfiable";
    case 500: return L"Internal Server Error";
    case 503: return L"Service Unavailable";
    default: return L"";
  }
}

result<com_ptr<ICoreWebView2WebResourceResponse>, HRESULT> make_web_response(ICoreWebView2Environment& environment,
                                                                             const base::SchemeResponse& response) {
  com_ptr<IStream> content;
  if (!response.body.empty()) {
    // A memory stream holds its own copy; all of it is readable once the request completes.
    content = com_ptr<IStream>::adopt(SHCreateMemStream(response.body.data(), static_cast<UINT>(response.body.size())));
    if (!content) return unexpected(E_OUTOFMEMORY);
  }
  const std::wstring headers = response_header_block(response.headers);
  const std::wstring reason = reason_phrase(response.status);
  com_ptr<ICoreWebView2WebResourceResponse> out;
  const HRESULT hr =
      environment.CreateWebResourceResponse(content.get(), response.status, reason.c_str(), headers.c_str(), out.put());
  if (FAILED(hr)) return unexpected(hr);
  if (!out) return unexpected(E_POINTER);
  return out;
}

}  // namespace quillbox::host::win32::webview2
