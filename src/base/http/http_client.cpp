// SPDX-License-Identifier: MIT
#include "base/http/http_client.hpp"

#include <algorithm>
#include <limits>

#include "base/ascii.hpp"

namespace quillbox::base {
namespace {

// Delivers an HTTP response body in chunks under an optional size limit, and holds the header and
// redirect rules around it. HttpResponse owns the body source and keeps the running byte count, so
// both carry over between read_body calls. read_text is built on read_body, which consults
// announced_content_length before pulling any chunk. Failures travel as HttpError values that
// text() turns into a message. The remaining functions are stateless checks on names, values,
// status codes and schemes.
bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

std::string HttpError::text() const {
  std::string out;
  switch (kind) {
    case HttpErrorKind::builder: out = "builder error"; break;
    case HttpErrorKind::request: out = "error sending request"; break;
    case HttpErrorKind::body: out = "request or response body error"; break;
    case HttpErrorKind::decode: out = "error decoding response body"; break;
    case HttpErrorKind::redirect: out = "error following redirect"; break;
    case HttpErrorKind::upgrade: out = "error upgrading connection"; break;
  }
  // Only the kind and the URL enter the text; the failure code and the detail message, such as the
  // size limit, do not.
  if (!url.empty()) out += " for url (" + url + ")";
  return out;
}

HttpResponse::HttpResponse(int status, std::string reason, HttpHeaders headers, std::string url,
                           std::unique_ptr<HttpBodySource> body, std::optional<std::uint64_t> body_limit)
    : m_status(status),
      m_reason(std::move(reason)),
      m_headers(std::move(headers)),
      m_url(std::move(url)),
      m_body(std::move(body)),
      m_body_limit(body_limit) {}

// Pulls chunks until the source fails, the limit is passed, on_chunk returns false or an empty
// chunk marks the end. Stopping by on_chunk counts as success and keeps the source, so another
// call goes on with the following chunk. Once the body has ended, the source is released and a
// further call succeeds without calling on_chunk.
HttpResult HttpResponse::read_body(const std::function<bool(std::span<const std::byte>)>& on_chunk) {
  if (!m_body) return {};
  // Call this only with m_body_limit set, because the message dereferences it.
  const auto too_large = [this] {
    // Dropping the source closes the connection rather than draining a hostile body.
    m_body.reset();
    return unexpected(HttpError{HttpErrorKind::body, HttpFailure::too_large, m_url,
                                "body larger than " + std::to_string(*m_body_limit) + " bytes"});
  };
  // An early refusal that saves reading anything. A missing or unparsable length is no error,
  // since the running count below still enforces the limit.
  if (m_body_limit) {
    const auto announced = announced_content_length(m_headers);
    if (announced && *announced > *m_body_limit) return too_large();
  }
  while (true) {
    auto chunk = m_body->next_chunk();
    if (!chunk) return unexpected(std::move(chunk).error());
    if (chunk->empty()) break;
    m_received += chunk->size();
    // Checked before delivery, so the chunk that crosses the limit never reaches on_chunk. With a
    // limit of 10 and chunks of 6 and 5 bytes, the first is delivered and the second fails at 11;
    // a total of exactly 10 passes.
    if (m_body_limit && m_received > *m_body_limit) return too_large();
    if (!on_chunk(*chunk)) return {};
  }
  m_body.reset();
  return {};
}

result<std::string, HttpError> HttpResponse::read_text() {
  std::string text;
  auto read = read_body([&](std::span<const std::byte> chunk) {
    // Bytes are appended as received, with no character set conversion. If a later chunk fails,
    // the text gathered so far is discarded and only the error is returned.
    text.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    return true;
  });
  if (!read) return unexpected(std::move(read).error());
  return text;
}

// A code outside the table, such as 299 or 306, gives nullopt rather than an empty phrase, so
// callers can tell it is unknown.
std::optional<std::string_view> standard_reason_phrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return std::nullopt;
  }
}

// Gives a number only when the whole value is one decimal count. A list such as "5, 5", an inner
// blank or a value beyond 64 bits gives nullopt, which read_body treats as no announcement.
std::optional<std::uint64_t> announced_content_length(const HttpHeaders& headers) {
  const std::string* value = headers.find("Content-Length");
  if (value == nullptr) return std::nullopt;
  const bool visible = std::all_of(value->begin(), value->end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte <= 0x7E);
  });
  if (!visible) return std::nullopt;
  std::string_view digits = *value;
  // One plus sign is tolerated: "+12" reads as 12, while "+" alone ends up empty and "++1" fails
  // on the second sign.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t total = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying, as unsigned arithmetic would wrap silently. The
    // maximum is 18446744073709551615, so after 1844674407370955161 a final digit 5 still fits,
    // while 6 lowers the bound to 1844674407370955160 and is refused.
    if (total > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    total = total * 10 + digit;
  }
  return total;
}

bool is_valid_header_name(std::string_view name) {
  // The empty test is needed because all_of holds for an empty range. Blanks and colons are not
  // token characters, so a name cannot run into its value.
  return !name.empty() && std::all_of(name.begin(), name.end(), is_token_char);
}

bool is_valid_header_value(std::string_view value) {
  // A CR or LF inside a value would end the field line early and turn the rest into further header
  // lines. An empty value is accepted.
  return std::none_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

bool is_redirect(int status) {
  // Other 3xx codes stay out: 304, for one, answers a conditional request and names no new place
  // to go.
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool is_insecure_redirect(std::string_view from_scheme, std::string_view to_scheme) {
  // The comparison is exact, so both schemes must arrive in lower case. Moving from http to https
  // is not flagged.
  return from_scheme == "https" && to_scheme == "http";
}

bool is_credential_header(std::string_view name) {
  return equal_ignoring_ascii_case(name, "authorization") || equal_ignoring_ascii_case(name, "proxy-authorization") ||
         equal_ignoring_ascii_case(name, "cookie");
}

}  // namespace quillbox::base
