// SPDX-License-Identifier: MIT
#include "gtk/http/http_client_curl.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <deque>
#include <limits>
#include <mutex>

#include "base/free_memory.hpp"
#include "base/http/header_line.hpp"
#include "base/http/redirect_loop.hpp"

namespace quillbox::base {
namespace {

using Clock = std::chrono::steady_clock;

// Global setup has to come before the first curl handle. call_once lets several threads create
// clients at the same time and still runs it a single time.
void ensure_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpError make_error(HttpErrorKind kind, HttpFailure failure, std::string url, std::string detail) {
  return HttpError{kind, failure, std::move(url), std::move(detail)};
}

// Folds curl's result codes into coarser kinds; a code not listed becomes other. An expired
// connect timeout carries curl's general timeout code, so it is reported as timeout and not as
// connect.
HttpFailure failure_of(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return HttpFailure::timeout;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpFailure::connect;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return HttpFailure::tls;
    case CURLE_PARTIAL_FILE: return HttpFailure::truncated_body;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return HttpFailure::invalid_request;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return HttpFailure::protocol;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR: return HttpFailure::aborted;
    default: return HttpFailure::other;
  }
}

// The connection cache lives in the multi handle, so every hop of one request shares it.
struct CurlMulti {
  // May be null if curl cannot allocate it; CurlTransfer::start checks for that.
  CURLM* handle = curl_multi_init();
  ~CurlMulti() {
    if (handle != nullptr) curl_multi_cleanup(handle);
  }
  CurlMulti() = default;
  // A copy would clean up the same handle twice, so the handle is shared through a shared_ptr
  // instead.
  CurlMulti(const CurlMulti&) = delete;
  CurlMulti& operator=(const CurlMulti&) = delete;
};

// Borrowed pointers, read only during start. curl copies the strings it is given and start copies
// the low-speed limit, so the request need not outlive that call.
struct TransferSettings {
  std::string url;
  const HttpRequest* request = nullptr;
  const HttpHeaders* headers = nullptr;
  // An empty optional means no proxy at all, not curl's default choice.
  const std::optional<std::string>* proxy = nullptr;
  std::optional<std::chrono::milliseconds> timeout;
  const CurlClientOptions* options = nullptr;
};

// Zero would mean no limit or a default to curl, so the smallest value is 1. A deadline passed 20
// ms ago arrives as -20 and becomes 1, which makes the transfer time out almost at once.
long to_curl_ms(std::chrono::milliseconds value) {
  return static_cast<long>(std::clamp<std::int64_t>(value.count(), 1, std::numeric_limits<long>::max()));
}

// One request to one URL. Head and body are pulled by driving the multi handle only when the
// caller asks for more, so nothing is buffered beyond what one transfer step delivers.
class CurlTransfer final : public HttpBodySource {
 public:
  explicit CurlTransfer(std::shared_ptr<CurlMulti> multi) : m_multi(std::move(multi)) {}

  ~CurlTransfer() override {
    if (m_easy != nullptr) {
      // An easy handle has to leave the multi handle before it is cleaned up. The header list is
      // freed last, because curl uses it without copying.
      if (m_added) curl_multi_remove_handle(m_multi->handle, m_easy);
      curl_easy_cleanup(m_easy);
    }
    if (m_header_list != nullptr) curl_slist_free_all(m_header_list);
  }

  // curl holds the address of this object and of its error buffer, so it must stay in place.
  // Deleting the copies rules out moves as well.
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // Meant to be called once. It only prepares the transfer and attaches it to the multi handle;
  // the request itself goes out when pump drives it.
  HttpResult start(const TransferSettings& settings) {
    m_url = settings.url;
    m_easy = curl_easy_init();
    if (m_easy == nullptr || m_multi->handle == nullptr) {
      return unexpected(make_error(HttpErrorKind::builder, HttpFailure::other, m_url, "curl could not start"));
    }
    for (const auto& [name, value] : settings.headers->fields()) {
      // "Name;" is how curl is told to send a header with an empty value.
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      // On failure append returns null and leaves the old list intact, so the member is
      // overwritten only on success and the destructor can still free it.
      curl_slist* extended = curl_slist_append(m_header_list, line.c_str());
      if (extended == nullptr) {
        return unexpected(make_error(HttpErrorKind::builder, HttpFailure::other, m_url, "out of memory"));
      }
      m_header_list = extended;
    }
    const HttpRequest& request = *settings.request;
    bool ok = true;
    // After the first option that fails the rest are skipped, so one check at the end covers them
    // all. Redirects are turned off among them, because get_following_redirects sends each hop
    // itself.
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(m_easy, option, value) == CURLE_OK; };
    set(CURLOPT_URL, m_url.c_str());
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_ERRORBUFFER, m_error_buffer.data());
    set(CURLOPT_HEADERFUNCTION, &CurlTransfer::on_header);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_WRITEFUNCTION, &CurlTransfer::on_body);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_HTTPHEADER, m_header_list);
    if (!request.user_agent.empty()) set(CURLOPT_USERAGENT, request.user_agent.c_str());
    // An empty proxy string stops curl from reading the environment on its own.
    set(CURLOPT_PROXY, *settings.proxy ? (*settings.proxy)->c_str() : "");
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set(CURLOPT_SSL_VERIFYPEER, request.accept_invalid_certs ? 0L : 1L);
    set(CURLOPT_SSL_VERIFYHOST, (request.accept_invalid_certs || request.accept_invalid_hostnames) ? 0L : 2L);
    if (settings.options->ca_file) set(CURLOPT_CAINFO, settings.options->ca_file->c_str());
    // With a deadline the remaining time bounds the whole hop and the connect and low-speed limits
    // are not used; without one, those two apply instead.
    if (settings.timeout) {
      set(CURLOPT_TIMEOUT_MS, to_curl_ms(*settings.timeout));
    } else {
      set(CURLOPT_CONNECTTIMEOUT_MS, to_curl_ms(request.connect_timeout));
      // curl's own low-speed check counts whole seconds and also runs while the caller is busy
      // with a chunk; the pump measures only the time spent waiting for bytes.
      m_low_speed_timeout = request.low_speed_timeout;
    }
    if (!ok)
      return unexpected(make_error(HttpErrorKind::builder, HttpFailure::invalid_request, m_url, "unsupported option"));
    if (curl_multi_add_handle(m_multi->handle, m_easy) != CURLM_OK) {
      return unexpected(make_error(HttpErrorKind::builder, HttpFailure::other, m_url, "curl could not start"));
    }
    // Set only once the handle is attached, so after an earlier failure the destructor does not
    // try to remove it.
    m_added = true;
    return {};
  }

  // Drives the transfer until the final response head is in.
  HttpResult read_head() {
    // The pump also stops without an error when the transfer ends, so the checks below must tell a
    // finished head from a transfer that ended without one.
    if (auto pumped = pump([this] { return m_head_done; }, HttpErrorKind::request); !pumped) return pumped;
    // A transfer can complete, failed, within the step that delivered its head; the failure then
    // belongs to the body and is reported when the body is read.
    if (!m_head_done && m_done && m_result != CURLE_OK) {
      return unexpected(make_error(HttpErrorKind::request, failure_of(m_result), m_url, detail()));
    }
    // The transfer ended without an error but no final status line and blank line came, for
    // instance after interim responses only.
    if (!m_head_done) {
      return unexpected(make_error(HttpErrorKind::request, HttpFailure::protocol, m_url, "no response head"));
    }
    return {};
  }

  // The returned span points into m_current and is valid until the next call or the end of this
  // object. An empty span means the end of the body; on_body queues no empty chunks, so the two
  // cannot be confused.
  result<std::span<const std::byte>, HttpError> next_chunk() override {
    m_current.clear();
    if (auto pumped = pump([this] { return !m_chunks.empty(); }, HttpErrorKind::body); !pumped) {
      return unexpected(std::move(pumped).error());
    }
    // Chunks already received are handed out before a failure is reported, so the caller gets
    // everything that came in before the break.
    if (!m_chunks.empty()) {
      m_current = std::move(m_chunks.front());
      m_chunks.pop_front();
      return std::span<const std::byte>(m_current);
    }
    if (m_result != CURLE_OK) {
      return unexpected(make_error(HttpErrorKind::body, failure_of(m_result), m_url, detail()));
    }
    return std::span<const std::byte>{};
  }

  int status() const noexcept { return m_status; }
  const std::string& reason() const noexcept { return m_reason; }
  // Moves the fields out, so headers() should not be relied on afterwards.
  HttpHeaders take_headers() { return std::move(m_headers); }
  const HttpHeaders& headers() const noexcept { return m_headers; }
  const std::string& url() const noexcept { return m_url; }

 private:
  // Drives the transfer until ready() holds or it has ended, and returns success in both cases.
  // The curl callbacks run inside curl_multi_perform on this thread, so the state they share with
  // ready() needs no lock.
  template <class Ready>
  HttpResult pump(Ready ready, HttpErrorKind kind) {
    // Starts afresh with each call, so the time a caller spends on a chunk does not count as
    // silence.
    auto last_progress = Clock::now();
    std::uint64_t seen = m_bytes_seen;
    while (!ready() && !m_done) {
      int running = 0;
      const CURLMcode performed = curl_multi_perform(m_multi->handle, &running);
      if (performed != CURLM_OK) {
        return unexpected(
            make_error(HttpErrorKind::request, HttpFailure::other, m_url, curl_multi_strerror(performed)));
      }
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(m_multi->handle, &left)) {
        // Hops share the multi handle, so the message must be matched to this transfer before its
        // result is taken.
        if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy) {
          m_done = true;
          m_result = message->data.result;
        }
      }
      // Checked again before waiting; otherwise a transfer that has just finished could sit in the
      // poll for up to a second.
      if (ready() || m_done) break;
      int wait_ms = 1000;
      if (m_low_speed_timeout) {
        const auto now = Clock::now();
        if (m_bytes_seen != seen) {
          seen = m_bytes_seen;
          last_progress = now;
        }
        const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_progress);
        if (quiet >= *m_low_speed_timeout) {
          return unexpected(make_error(kind, HttpFailure::timeout, m_url,
                                       "no data received for " + std::to_string(quiet.count()) + " ms"));
        }
        // Waits no longer than the time left before the limit. With a limit of 30000 ms and 29400
        // ms of silence the poll lasts at most 600 ms, and the next round can report the timeout.
        wait_ms = static_cast<int>(std::min<std::int64_t>(wait_ms, (*m_low_speed_timeout - quiet).count()));
      }
      curl_multi_poll(m_multi->handle, nullptr, 0, wait_ms, nullptr);
    }
    return {};
  }

  std::string detail() const {
    const std::string text(m_error_buffer.data());
    // curl may leave the buffer empty; the general text for the result code is used then.
    return text.empty() ? curl_easy_strerror(m_result) : text;
  }

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<CurlTransfer*>(user);
    // The data is not null-terminated, so its length has to come from size and count.
    const std::string_view line(data, size * count);
    self->m_bytes_seen += line.size();
    if (line.starts_with("HTTP/")) {
      // A new status line: an interim 1xx response, or the final one.
      self->m_headers.clear();
      self->m_head_done = false;
      const auto first_space = line.find(' ');
      const std::string_view rest =
          first_space == std::string_view::npos ? std::string_view{} : line.substr(first_space + 1);
      // Reads at most three digits, and the rest is the reason: "HTTP/1.1 404 Not Found" gives 404
      // and "Not Found". HTTP/2 sends no reason, so it stays empty there.
      int status = 0;
      std::size_t i = 0;
      while (i < rest.size() && i < 3 && rest[i] >= '0' && rest[i] <= '9') status = status * 10 + (rest[i++] - '0');
      self->m_status = status;
      self->m_reason = std::string(trim_http_space(rest.substr(i)));
    } else if (trim_http_space(line).empty()) {
      // A blank line ends a head, but after a status below 200, such as 103, another one follows
      // and reading goes on.
      if (self->m_status >= 200) self->m_head_done = true;
    } else if ((line.front() == ' ' || line.front() == '\t') && !self->m_headers.empty()) {
      // Folded continuation of the previous field.
      auto fields = self->m_headers.fields();
      // fields is a copy, so the header set is emptied and filled again in the same order with the
      // longer last value.
      fields.back().second += " " + std::string(trim_http_space(line));
      self->m_headers.clear();
      for (auto& [name, value] : fields) self->m_headers.add(std::move(name), std::move(value));
    } else if (auto field = parse_header_field(line)) {
      self->m_headers.add(std::move(field->first), std::move(field->second));
    }
    // curl treats any other count as an error and ends the transfer, so lines that cannot be
    // parsed are skipped and still counted.
    return size * count;
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<CurlTransfer*>(user);
    const std::size_t length = size * count;
    self->m_bytes_seen += length;
    if (length > 0) {
      const auto* bytes = reinterpret_cast<const std::byte*>(data);
      // curl's buffer is valid only during the callback, so the bytes are copied. One step may
      // deliver several chunks, which wait in the queue in order.
      self->m_chunks.emplace_back(bytes, bytes + length);
    }
    return length;
  }

  // Shared because a response body can outlive the transport that created it and still needs the
  // multi handle to go on reading.
  std::shared_ptr<CurlMulti> m_multi;
  CURL* m_easy = nullptr;
  bool m_added = false;
  curl_slist* m_header_list = nullptr;
  std::array<char, CURL_ERROR_SIZE> m_error_buffer{};
  std::string m_url;
  int m_status = 0;
  std::string m_reason;
  HttpHeaders m_headers;
  bool m_head_done = false;
  bool m_done = false;
  CURLcode m_result = CURLE_OK;
  std::deque<std::vector<std::byte>> m_chunks;
  std::vector<std::byte> m_current;
  std::optional<std::chrono::milliseconds> m_low_speed_timeout;
  std::uint64_t m_bytes_seen = 0;  // head and body bytes, for the low-speed check
};

// The hops of one request share one multi handle, and so its connection cache.
class CurlTransport final : public HttpTransport {
 public:
  explicit CurlTransport(const CurlClientOptions& options) : m_options(options) {}

  result<HttpHopResponse, HttpError> send(const HttpRequest& request, const HttpHop& hop) override {
    std::optional<std::chrono::milliseconds> remaining;
    // Worked out again for every hop, so redirects use up one common deadline instead of starting
    // a new one each time.
    if (hop.deadline) remaining = std::chrono::duration_cast<std::chrono::milliseconds>(*hop.deadline - Clock::now());
    auto transfer = std::make_unique<CurlTransfer>(m_multi);
    const TransferSettings settings{hop.url.href(), &request, &hop.headers, &hop.proxy, remaining, &m_options};
    if (auto started = transfer->start(settings); !started) return unexpected(std::move(started).error());
    if (auto head = transfer->read_head(); !head) return unexpected(std::move(head).error());
    HttpHopResponse response;
    response.status = transfer->status();
    response.reason = transfer->reason();
    // Status, reason and headers are taken before the transfer is moved into the response, where
    // it lives on as the source of the body.
    response.headers = transfer->take_headers();
    response.body = std::move(transfer);
    return response;
  }

 private:
  // A reference to the client's options; the transport exists only within one get call, so the
  // client outlives it.
  const CurlClientOptions& m_options;
  std::shared_ptr<CurlMulti> m_multi = std::make_shared<CurlMulti>();
};

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(CurlClientOptions options) : m_options(std::move(options)) {}

  result<HttpResponse, HttpError> get(const HttpRequest& request) override {
    // A new transport for each request: connections are reused between its redirects but not by
    // the next request, and the client itself keeps only its options.
    CurlTransport transport(m_options);
    return get_following_redirects(request, transport);
  }

 private:
  CurlClientOptions m_options;
};

}  // namespace

result<std::unique_ptr<HttpClient>, HttpError> make_curl_http_client(CurlClientOptions options) {
  // Done here so that no transfer can create a curl handle before the global setup has run.
  ensure_curl();
  return std::unique_ptr<HttpClient>(std::make_unique<CurlHttpClient>(std::move(options)));
}

result<std::unique_ptr<HttpClient>, HttpError> make_http_client() { return make_curl_http_client(); }

void release_http_client_code() {
  // libcurl and what its start touches: OpenSSL (for TLS, and again through libssh2's own
  // start, though no SSH is spoken), GnuTLS with its helpers through librtmp, and LDAP. No
  // other part of the host runs this code; together it was most of an idle window's memory
  // beyond the web view's own.
  static constexpr std::string_view libraries[] = {
      "libcurl.so",    "libssl.so", "libcrypto.so", "libssh2.so",    "librtmp.so", "libgnutls.so", "libnettle.so",
      "libhogweed.so", "libgmp.so", "libtasn1.so",  "libp11-kit.so", "libldap-",   "liblber-",
  };
  (void)release_library_code(libraries);
}

}  // namespace quillbox::base
