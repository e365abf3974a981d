// SPDX-License-Identifier: MIT
#include "support/loopback_http_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace quillbox::bench {
namespace {

// Serves HTTP over loopback TCP: one thread accepts, and each connection's own thread parses
// requests, calls the handler and writes the replies. The constructor starts the accepting thread;
// a connection thread that ends leaves its id in m_finished, and accept_loop joins it when the
// next connection arrives. The destructor shuts the sockets down to wake blocked threads, then
// joins them. m_mutex guards the lists of connections, threads and finished ids. file_response
// only names a file; the serving thread opens and sends it.
bool write_all(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // peer into an error instead of a SIGPIPE, which by default ends the process.
    const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string lower(std::string text) {
  // The lambda takes unsigned char because tolower is undefined for negative values other than
  // EOF.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    default: return "Status";
  }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(std::uint16_t port, HttpHandler handler) : m_handler(std::move(handler)) {
  m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listen < 0) throw std::runtime_error("socket failed");
  const int one = 1;
  ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listen, 256) != 0) {
    ::close(m_listen);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno));
  }
  // With port 0 the kernel has picked a port by now; this reads back the real one for port().
  socklen_t length = sizeof address;
  ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
  m_port = ntohs(address.sin_port);
  // Started last: accept_loop needs the listening socket, and a throw above leaves no running
  // thread behind.
  m_acceptor = std::thread([this] { accept_loop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // Set before the shutdown, so that accept_loop takes the failed accept as the end and not as an
  // error to retry.
  m_stopping = true;
  ::shutdown(m_listen, SHUT_RDWR);
  m_acceptor.join();
  ::close(m_listen);
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(m_mutex);
    // Only shut down here, which wakes a blocked recv. Each connection thread closes its own
    // descriptor after taking it off the list under the same lock, so no number in the list has
    // been reused.
    for (int fd : m_connections) ::shutdown(fd, SHUT_RDWR);
    threads.swap(m_threads);
  }
  // Joined without the lock, because serve takes m_mutex on its way out.
  for (auto& thread : threads) thread.join();
}

void LoopbackHttpServer::accept_loop() {
  while (!m_stopping) {
    const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (m_stopping) return;
      continue;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Held until the new thread is in m_threads, so even a connection that ends at once cannot
    // report its id before its thread is listed.
    std::lock_guard lock(m_mutex);
    // Threads of closed connections are joined here: a long run makes thousands of them, and
    // each one left unjoined keeps its stack.
    for (const std::thread::id finished : m_finished) {
      const auto found = std::find_if(m_threads.begin(), m_threads.end(),
                                      [&](const std::thread& t) { return t.get_id() == finished; });
      if (found == m_threads.end()) continue;
      // Waits only briefly under the lock: the thread published its id as its last step and needs
      // the mutex no more.
      found->join();
      m_threads.erase(found);
    }
    m_finished.clear();
    m_connections.push_back(fd);
    m_threads.emplace_back([this, fd] { serve(fd); });
  }
}

void LoopbackHttpServer::serve(int fd) {
  // Outlives a single request: bytes read past the end of one request stay here as the start of
  // the next.
  std::string buffer;
  char chunk[65536];
  for (;;) {
    std::size_t head_end;
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) goto done;
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
    {
      HttpRequest request;
      request.received = std::chrono::steady_clock::now();
      const std::string head = buffer.substr(0, head_end);
      buffer.erase(0, head_end + 4);
      std::size_t line_end = head.find("\r\n");
      const std::string request_line = head.substr(0, line_end);
      const auto first = request_line.find(' ');
      const auto second = request_line.find(' ', first + 1);
      if (first == std::string::npos || second == std::string::npos) goto done;
      request.method = request_line.substr(0, first);
      // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters
      // "/a?x=1", split below into path "/a" and query "x=1".
      std::string target = request_line.substr(first + 1, second - first - 1);
      if (const auto q = target.find('?'); q != std::string::npos) {
        request.query = target.substr(q + 1);
        target.resize(q);
      }
      request.path = target;
      while (line_end != std::string::npos) {
        const auto start = line_end + 2;
        line_end = head.find("\r\n", start);
        const std::string line =
            head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        // A repeated header keeps its last value.
        request.headers[lower(line.substr(0, colon))] = value;
      }
      std::size_t content_length = 0;
      if (const auto it = request.headers.find("content-length"); it != request.headers.end()) {
        content_length = std::stoull(it->second);
      }
      // The reads for the head may already have brought in part of the body, or all of it.
      while (buffer.size() < content_length) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) goto done;
        buffer.append(chunk, static_cast<std::size_t>(n));
      }
      request.body = buffer.substr(0, content_length);
      buffer.erase(0, content_length);

      const HttpResponse response = m_handler(request);
      int file = -1;
      // A file wins over a shared body, and that over `body`; the sending branches below follow
      // the same order.
      std::size_t length = response.shared ? response.shared_length : response.body.size();
      if (response.file) {
        file = ::open(response.file->c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (file < 0 || ::fstat(file, &info) != 0) goto done;
        length = static_cast<std::size_t>(info.st_size);
      }
      std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
      out += "Content-Type: " + response.content_type + "\r\n";
      // A HEAD reply still states the length, though no body follows.
      if (response.status != 204) out += "Content-Length: " + std::to_string(length) + "\r\n";
      out += "Cache-Control: no-store\r\n";
      for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
      out += "\r\n";
      bool ok = write_all(fd, out.data(), out.size());
      if (ok && response.status != 204 && request.method != "HEAD") {
        if (file >= 0) {
          off_t offset = 0;
          while (ok && static_cast<std::size_t>(offset) < length) {
            // sendfile moves `offset` on by what it sent. A return of 0, as when the file has
            // shrunk, counts as failure, since the promised length can no longer be met.
            ok = ::sendfile(fd, file, &offset, length - static_cast<std::size_t>(offset)) > 0;
          }
        } else if (response.shared) {
          ok = write_all(fd, response.shared->data(), length);
        } else {
          ok = write_all(fd, response.body.data(), length);
        }
      }
      if (file >= 0) ::close(file);
      // An absent header reads as empty and keeps the connection open. After a partial reply it
      // must close, or the client would take the next reply for the rest of this one.
      if (!ok || lower(request.headers["connection"]) == "close") goto done;
    }
  }
done:
  std::lock_guard lock(m_mutex);
  m_connections.erase(std::remove(m_connections.begin(), m_connections.end(), fd), m_connections.end());
  ::close(fd);
  m_finished.push_back(std::this_thread::get_id());
}

HttpResponse file_response(const std::filesystem::path& root, const std::string& path) {
  HttpResponse response;
  // Matches two dots anywhere, so a name such as "a..b.js" gets a 404 too.
  if (path.find("..") != std::string::npos) {
    response.status = 404;
    return response;
  }
  // The leading slash is dropped because joining an absolute path with / would replace `root`
  // altogether.
  std::filesystem::path file = root / (path.empty() || path == "/" ? std::string("index.html") : path.substr(1));
  std::error_code error;
  // With the error_code overload a failed lookup ends in a 404 and not in an exception.
  if (!std::filesystem::is_regular_file(file, error)) {
    response.status = 404;
    response.body = "not found";
    return response;
  }
  const auto extension = file.extension().string();
  response.content_type = extension == ".html"   ? "text/html; charset=utf-8"
                          : extension == ".js"   ? "text/javascript"
                          : extension == ".json" ? "application/json"
                                                 : "application/octet-stream";
  response.file = file;
  return response;
}

}  // namespace quillbox::bench
