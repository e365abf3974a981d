// SPDX-License-Identifier: MIT
// The WinHTTP back end of HttpClient (Windows builds only). Synchronous WinHTTP on the calling
// thread; redirects and proxies are the neutral loop's (base/http/redirect_loop.hpp) rather than
// WinHTTP's, so that both back ends follow the same rules.
#include "base/http/http_client.hpp"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/http/header_line.hpp"
#include "base/http/redirect_loop.hpp"
#include "base/url/percent_encoding.hpp"
#include "win32/base/wide_text.hpp"

namespace quillbox::base {
namespace {

using Clock = std::chrono::steady_clock;

// Performs HTTP GET requests over synchronous WinHTTP, one hop at a time, for a redirect loop that
// decides the next hop. For each hop the URL and proxy are split into the pieces WinHTTP wants, a
// session is opened or reused, and the request is sent and its head read. The open handles then
// move into a body source that the caller drains chunk by chunk. Timeouts are derived from one
// deadline where there is one, and are set again before each blocking stage. Failures turn the
// thread's last error code into an HttpError.
struct InternetCloser {
  void operator()(void* handle) const { WinHttpCloseHandle(static_cast<HINTERNET>(handle)); }
};
using InternetHandle = std::unique_ptr<void, InternetCloser>;

std::wstring widen(std::string_view text) { return win32::to_wide(text); }
std::string narrow(std::wstring_view text) { return win32::to_utf8(text); }

// WinHTTP's own errors carry their texts in winhttp.dll, not in the system message table.
std::string system_message(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  HMODULE module = nullptr;
  if (code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST) {
    // The handle is borrowed and needs no release. With both source flags set, FormatMessageW
    // searches the module first and then the system table.
    module = GetModuleHandleW(L"winhttp.dll");
    if (module != nullptr) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  }
  // With the allocate flag, the buffer argument is really the address of a pointer that receives
  // memory from LocalAlloc, hence the cast here and the LocalFree below.
  const DWORD length = FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length > 0 ? narrow(std::wstring_view(buffer, length)) : std::string();
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return "WinHTTP error " + std::to_string(code) + (text.empty() ? "" : ": " + text);
}

// Sorts codes into the categories callers act on. Winsock codes stand beside the WinHTTP ones
// because either can surface; an unlisted code becomes other, and its number still reaches the
// caller through the message text.
HttpFailure failure_of(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
    case ERROR_TIMEOUT:
    case WSAETIMEDOUT: return HttpFailure::timeout;  // Wine passes the socket's own code through
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case WSAECONNREFUSED: return HttpFailure::connect;
    // Wine reports every certificate problem as 12157; Windows uses 12175 with the specific
    // codes (12045 unknown CA, 12038 wrong name, ...) underneath. All of them are TLS failures.
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED: return HttpFailure::tls;
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: return HttpFailure::invalid_request;
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    case ERROR_WINHTTP_HEADER_NOT_FOUND: return HttpFailure::protocol;
    case ERROR_WINHTTP_REDIRECT_FAILED: return HttpFailure::bad_redirect;
    case ERROR_WINHTTP_OPERATION_CANCELLED: return HttpFailure::aborted;
    default: return HttpFailure::other;
  }
}

// Reads GetLastError before anything else, since building the message makes further system calls
// that can overwrite it. The caller's kind is only a starting point: a bad URL or scheme always
// counts as a builder error.
HttpError last_error(HttpErrorKind kind, const std::string& url) {
  const DWORD code = GetLastError();
  HttpFailure failure = failure_of(code);
  if (failure == HttpFailure::invalid_request) kind = HttpErrorKind::builder;
  // Once the body is being read the connection had already been made, so a connection error here
  // means the body was cut off and not that connecting failed.
  if (kind == HttpErrorKind::body && code == ERROR_WINHTTP_CONNECTION_ERROR) failure = HttpFailure::truncated_body;
  return HttpError{kind, failure, url, system_message(code)};
}

HttpError make_error(HttpErrorKind kind, HttpFailure failure, std::string url, std::string detail) {
  return HttpError{kind, failure, std::move(url), std::move(detail)};
}

// A proxy URL split for WinHTTP, which takes "host:port" and the credentials separately.
struct ProxyTarget {
  std::wstring server;
  std::wstring user;
  std::wstring password;
};

result<ProxyTarget, HttpError> proxy_target(const std::string& proxy_url, const std::string& request_url) {
  const auto separator = proxy_url.find("://");
  const std::string scheme = separator == std::string::npos ? "http" : proxy_url.substr(0, separator);
  if (scheme != "http") {
    // WinHTTP speaks only to HTTP proxies; going direct instead would ignore the user's setting.
    return unexpected(make_error(HttpErrorKind::builder, HttpFailure::invalid_request, request_url,
                                 "unsupported proxy scheme " + scheme));
  }
  std::string authority = separator == std::string::npos ? proxy_url : proxy_url.substr(separator + 3);
  if (const auto end = authority.find_first_of("/?#"); end != std::string::npos) authority.resize(end);
  ProxyTarget out;
  // The last '@' ends the credentials, so a raw '@' inside a password survives: "u:p@q@h:1" gives
  // password "p@q" and server "h:1".
  if (const auto at = authority.rfind('@'); at != std::string::npos) {
    const std::string userinfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
    const auto colon = userinfo.find(':');
    // Decoding comes after the split, so an encoded %3A stays part of the name. Without a colon,
    // substr gets npos and takes the whole text as the user.
    out.user = widen(percent_decode(userinfo.substr(0, colon)));
    if (colon != std::string::npos) out.password = widen(percent_decode(userinfo.substr(colon + 1)));
  }
  if (authority.empty()) {
    return unexpected(
        make_error(HttpErrorKind::builder, HttpFailure::invalid_request, request_url, "empty proxy host"));
  }
  out.server = widen(authority);
  return out;
}

struct UrlParts {
  bool secure = false;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path_and_query;
};

std::optional<UrlParts> crack(const std::string& url) {
  std::wstring wide = widen(url);
  URL_COMPONENTS components{};
  components.dwStructSize = sizeof components;
  // A length of -1 with a null pointer asks for a pointer into the input instead of a copy. The
  // results therefore point into wide and are not terminated, so they must be copied by length
  // before it goes out of scope.
  components.dwHostNameLength = static_cast<DWORD>(-1);
  components.dwUrlPathLength = static_cast<DWORD>(-1);
  components.dwExtraInfoLength = static_cast<DWORD>(-1);
  components.dwSchemeLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &components)) return std::nullopt;
  if (components.nScheme != INTERNET_SCHEME_HTTP && components.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
  UrlParts out;
  out.secure = components.nScheme == INTERNET_SCHEME_HTTPS;
  out.host.assign(components.lpszHostName, components.dwHostNameLength);
  out.port = components.nPort;
  out.path_and_query.assign(components.lpszUrlPath, components.dwUrlPathLength);
  // The fragment never goes on the wire.
  std::wstring extra(components.lpszExtraInfo, components.dwExtraInfoLength);
  if (const auto fragment = extra.find(L'#'); fragment != std::wstring::npos) extra.resize(fragment);
  out.path_and_query += extra;
  if (out.path_and_query.empty()) out.path_and_query = L"/";
  return out;
}

int timeout_ms(std::optional<Clock::time_point> deadline) {
  if (!deadline) return 0;  // 0: no limit
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  // An expired deadline or a remainder under one millisecond would come out as zero or less, and
  // zero means no limit to WinHTTP. The lower bound of 1 keeps it a limit; the upper one keeps a
  // far deadline within int.
  return static_cast<int>(std::clamp<long long>(left, 1, std::numeric_limits<int>::max()));
}

bool deadline_passed(std::optional<Clock::time_point> deadline) { return deadline && Clock::now() >= *deadline; }

// The per-call limits of a request without a deadline.
struct QuietLimits {
  int connect_ms = 0;
  int low_speed_ms = 0;
};

// Has the same floor as timeout_ms: a configured zero becomes 1 ms and so does not turn into an
// unlimited wait.
int clamp_ms(std::chrono::milliseconds value) {
  return static_cast<int>(std::clamp<long long>(value.count(), 1, std::numeric_limits<int>::max()));
}

// Limits every blocking WinHTTP call to what is left of the whole request's time or, without a
// deadline, connecting to the connect limit and every wait for bytes to the low-speed limit.
void apply_timeouts(HINTERNET request, std::optional<Clock::time_point> deadline, QuietLimits limits) {
  const int left = timeout_ms(deadline);
  const int connect = deadline ? left : limits.connect_ms;
  const int wait = deadline ? left : limits.low_speed_ms;
  // The four values are for resolving, connecting, sending and receiving, so name lookup shares
  // the connect limit.
  WinHttpSetTimeouts(request, connect, connect, wait, wait);
  // Waiting for the response head has a separate option in WinHTTP, which WinHttpSetTimeouts does
  // not take as an argument.
  DWORD head = static_cast<DWORD>(wait);
  WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &head, sizeof head);
}

// The final response of one request; owns the WinHTTP handles until the body has been read.
class WinHttpTransfer final : public HttpBodySource {
 public:
  WinHttpTransfer(std::shared_ptr<void> session, InternetHandle connection, InternetHandle request, std::string url,
                  std::optional<std::uint64_t> announced, std::optional<Clock::time_point> deadline, QuietLimits limits)
      : m_session(std::move(session)),
        m_connection(std::move(connection)),
        m_request(std::move(request)),
        m_url(std::move(url)),
        m_announced(announced),
        m_deadline(deadline),
        m_limits(limits) {}

  // Returns the next piece of the body, or an empty span at its end. The span points into
  // m_buffer, so it is valid only until the next call, which may resize or overwrite it. After the
  // end, further calls return empty without touching the handle.
  result<std::span<const std::byte>, HttpError> next_chunk() override {
    if (m_finished) return std::span<const std::byte>{};
    if (deadline_passed(m_deadline)) {
      return unexpected(make_error(HttpErrorKind::body, HttpFailure::timeout, m_url, "timed out"));
    }
    // Repeated for each chunk because the time left shrinks; limits set once at the start would
    // let every read use the full original allowance.
    apply_timeouts(m_request.get(), m_deadline, m_limits);
    DWORD available = 0;
    // Blocks until some bytes have arrived or the body ends, so the buffer is sized to what is
    // ready and not to the whole body.
    if (!WinHttpQueryDataAvailable(m_request.get(), &available))
      return unexpected(last_error(HttpErrorKind::body, m_url));
    if (available == 0) return end_of_body();
    m_buffer.resize(available);
    DWORD read = 0;
    if (!WinHttpReadData(m_request.get(), m_buffer.data(), available, &read)) {
      return unexpected(last_error(HttpErrorKind::body, m_url));
    }
    if (read == 0) return end_of_body();
    m_received += read;
    return std::span<const std::byte>(m_buffer.data(), read);
  }

 private:
  result<std::span<const std::byte>, HttpError> end_of_body() {
    m_finished = true;
    // WinHTTP may end quietly when the server closes early; a body short of its own length is
    // still a failed body.
    if (m_announced && m_received < *m_announced) {
      return unexpected(make_error(HttpErrorKind::body, HttpFailure::truncated_body, m_url,
                                   "connection closed before the announced length"));
    }
    return std::span<const std::byte>{};
  }

  // Members are destroyed in reverse order, so the request closes before its connection, and both
  // before this share of the session is dropped. Keep the declaration order.
  std::shared_ptr<void> m_session;
  InternetHandle m_connection;
  InternetHandle m_request;
  std::string m_url;
  std::optional<std::uint64_t> m_announced;
  std::optional<Clock::time_point> m_deadline;
  QuietLimits m_limits;
  std::vector<std::byte> m_buffer;
  std::uint64_t m_received = 0;
  bool m_finished = false;
};

// Asks twice: first without a buffer to learn the size, then for the text. Sizes are in bytes, and
// the first includes the terminator while the second does not. For "OK" that is 6 and then 4, so
// three characters are allocated and the final resize leaves two. A missing header gives nullopt.
std::optional<std::wstring> query_text(HINTERNET request, DWORD info) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  text.resize(size / sizeof(wchar_t));
  return text;
}

// The hops of one request. The proxy is a property of the session (WinHTTP ignores it on request
// handles under Wine), so a hop that needs another proxy than the last one gets a session of its
// own; a body keeps the session it came through.
class WinHttpTransport final : public HttpTransport {
 public:
  // Runs one hop up to the response head and leaves the body unread. A redirect status is returned
  // like any other, for the caller to follow.
  result<HttpHopResponse, HttpError> send(const HttpRequest& request, const HttpHop& hop) override {
    const std::string& url = hop.url.href();
    const QuietLimits limits{clamp_ms(request.connect_timeout), clamp_ms(request.low_speed_timeout)};
    const auto parts = crack(url);
    if (!parts) {
      return unexpected(make_error(HttpErrorKind::builder, HttpFailure::invalid_request, url, "not an http(s) URL"));
    }
    std::optional<ProxyTarget> proxy;
    if (hop.proxy) {
      auto target = proxy_target(*hop.proxy, url);
      if (!target) return unexpected(std::move(target).error());
      proxy = std::move(*target);
    }
    // Only the server is compared, since credentials are set on each request handle. Two direct
    // hops both yield nullopt, which compares equal, so they share a session.
    const std::optional<std::wstring> wanted = proxy ? std::optional(proxy->server) : std::nullopt;
    if (!m_session || wanted != m_session_proxy) {
      const std::wstring agent = widen(request.user_agent);
      HINTERNET opened = proxy ? WinHttpOpen(agent.empty() ? nullptr : agent.c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                                             proxy->server.c_str(), WINHTTP_NO_PROXY_BYPASS, 0)
                               : WinHttpOpen(agent.empty() ? nullptr : agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY,
                                             WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
      if (opened == nullptr) {
        m_session.reset();
        return unexpected(last_error(HttpErrorKind::builder, url));
      }
      // Replacing the pointer does not close a session that an earlier hop's body still holds; the
      // last owner closes it.
      m_session = std::shared_ptr<void>(opened, InternetCloser{});
      m_session_proxy = wanted;
    }

    // Only records the host and port; the network is first used when the request is sent.
    InternetHandle connection(WinHttpConnect(m_session.get(), parts->host.c_str(), parts->port, 0));
    if (!connection) return unexpected(last_error(HttpErrorKind::request, url));
    InternetHandle handle(WinHttpOpenRequest(connection.get(), L"GET", parts->path_and_query.c_str(), nullptr,
                                             WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                             parts->secure ? WINHTTP_FLAG_SECURE : 0));
    if (!handle) return unexpected(last_error(HttpErrorKind::request, url));

    // Must be set before sending. Otherwise WinHTTP would follow redirects itself, hiding hops
    // from the loop, and would add stored cookies of its own.
    DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
    WinHttpSetOption(handle.get(), WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);

    if (proxy && !proxy->user.empty()) {
      WinHttpSetOption(handle.get(), WINHTTP_OPTION_PROXY_USERNAME, proxy->user.data(),
                       static_cast<DWORD>(proxy->user.size()));
      WinHttpSetOption(handle.get(), WINHTTP_OPTION_PROXY_PASSWORD, proxy->password.data(),
                       static_cast<DWORD>(proxy->password.size()));
    }

    if (parts->secure && (request.accept_invalid_certs || request.accept_invalid_hostnames)) {
      // A name mismatch is ignored under either setting. Accepting only invalid host names still
      // requires a known issuer, valid dates and the right usage.
      DWORD flags = SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
      if (request.accept_invalid_certs) {
        flags |= SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                 SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
      }
      if (!WinHttpSetOption(handle.get(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags)) {
        return unexpected(last_error(HttpErrorKind::builder, url));
      }
    }

    std::wstring header_block;
    for (const auto& [name, value] : hop.headers.fields()) header_block += widen(name) + L": " + widen(value) + L"\r\n";

    apply_timeouts(handle.get(), hop.deadline, limits);
    // The receive call runs only if sending succeeded, so the error code read below belongs to
    // whichever of the two failed.
    if (!WinHttpSendRequest(handle.get(), header_block.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : header_block.c_str(),
                            static_cast<DWORD>(header_block.size()), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(handle.get(), nullptr)) {
      return unexpected(last_error(HttpErrorKind::request, url));
    }
    // Not every WinHTTP enforces the receive limit while waiting for the head.
    if (deadline_passed(hop.deadline)) {
      return unexpected(make_error(HttpErrorKind::request, HttpFailure::timeout, url, "timed out"));
    }

    DWORD status = 0;
    DWORD size = sizeof status;
    // The number flag makes WinHTTP write a DWORD into status instead of text, so size is the size
    // of that integer.
    if (!WinHttpQueryHeaders(handle.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
      return unexpected(last_error(HttpErrorKind::request, url));
    }
    std::string reason = narrow(query_text(handle.get(), WINHTTP_QUERY_STATUS_TEXT).value_or(L""));
    HttpHeaders headers =
        parse_header_block(narrow(query_text(handle.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF).value_or(L"")));
    const auto announced = announced_content_length(headers);
    // Ownership of both handles passes to the body here, while the session is shared with later
    // hops. The same deadline goes along, so reading the body uses up the time that the head left
    // over.
    auto body = std::make_unique<WinHttpTransfer>(m_session, std::move(connection), std::move(handle), url, announced,
                                                  hop.deadline, limits);
    return HttpHopResponse{.status = static_cast<int>(status),
                           .reason = std::move(reason),
                           .headers = std::move(headers),
                           .body = std::move(body)};
  }

 private:
  std::shared_ptr<void> m_session;
  // The proxy server m_session was opened with; nullopt for a direct one. It means something only
  // while m_session is set.
  std::optional<std::wstring> m_session_proxy;
};

class WinHttpClient final : public HttpClient {
 public:
  result<HttpResponse, HttpError> get(const HttpRequest& request) override {
    // One transport serves one call, so separate calls share no session. A body holds its own
    // share of the session and can outlive this object.
    WinHttpTransport transport;
    return get_following_redirects(request, transport);
  }
};

}  // namespace

result<std::unique_ptr<HttpClient>, HttpError> make_http_client() {
  return std::unique_ptr<HttpClient>(std::make_unique<WinHttpClient>());
}

// WinHTTP is a system library: its code pages are an image shared with every process that
// loads it, not memory of this one.
void release_http_client_code() {}

}  // namespace quillbox::base
