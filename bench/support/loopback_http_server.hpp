// SPDX-License-Identifier: MIT
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the benchmarks: keep-alive, one thread per
// connection, bodies from memory or straight from a file (sendfile). Fast enough that it is not
// what a benchmark measures.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quillbox::bench {

struct HttpRequest {
  std::string method;
  std::string path;                            // without the query
  std::string query;                           // without the "?"
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::chrono::steady_clock::time_point received;  // when the request head was complete
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "text/plain";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // A shared body, sent instead of `body` when set: the first `shared_length` bytes.
  std::shared_ptr<const std::string> shared;
  std::size_t shared_length = 0;
  // A file sent instead of any body when set.
  std::optional<std::filesystem::path> file;
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

class LoopbackHttpServer {
 public:
  // Listens on 127.0.0.1:`port` (0: any free port). Throws std::runtime_error when it cannot.
  // `handler` runs on the connection threads, concurrently.
  LoopbackHttpServer(std::uint16_t port, HttpHandler handler);
  // Stops accepting, closes every connection and joins the threads.
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::uint16_t port() const { return m_port; }

 private:
  void accept_loop();
  void serve(int fd);

  HttpHandler m_handler;
  int m_listen = -1;
  std::uint16_t m_port = 0;
  std::atomic<bool> m_stopping{false};
  std::mutex m_mutex;
  std::vector<int> m_connections;
  std::vector<std::thread> m_threads;
  std::vector<std::thread::id> m_finished;  // threads that have served their connection
  std::thread m_acceptor;
};

// A file from `root` for a GET path, with a content type from its extension; 404 when missing.
HttpResponse file_response(const std::filesystem::path& root, const std::string& path);

}  // namespace quillbox::bench
