// SPDX-License-Identifier: MIT
#pragma once
// Test doubles for the update client: an application handle and an in-memory HTTP client.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/http/http_client.hpp"
#include "update/update_info.hpp"
#include "update/updater_host.hpp"

namespace quillbox::update::testing {

class FakeHost : public UpdaterHost {
 public:
  UpdaterConfig config;
  base::SemVer current = *base::SemVer::parse("1.0.1");
  BundleType bundle = BundleType::none;
  std::optional<std::string> target;
  std::vector<std::string> arguments{"/opt/quillbox/quillbox"};
  std::optional<std::string> executable_failure;
  std::string executable = "/opt/quillbox/quillbox";
  std::atomic<int> exit_cleanups{0};
  std::atomic<int> restarts{0};
  // A host that installs packages, so the start-up routine downloads; install() itself still
  // answers as it does on the platform the test runs on.
  bool installs = true;

  UpdaterConfig updater_config() const override { return config; }
  std::optional<std::string> updater_target() const override { return target; }
  base::SemVer version() const override { return current; }
  std::string product_name() const override { return "Quillbox"; }
  BundleType bundle_type() const override { return bundle; }
  std::vector<std::string> process_arguments() const override { return arguments; }
  quillbox::result<std::filesystem::path> executable_path() const override {
    if (executable_failure) return quillbox::fail(*executable_failure);
    return std::filesystem::path(executable);
  }
  void exit_cleanup() override { ++exit_cleanups; }
  void restart() override { ++restarts; }
  bool installs_packages() const override { return installs; }
};

struct FakeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::string> chunks;  // the body, in the pieces the transport delivers
  // When set, this wins over status, headers and chunks: the client returns the error and no
  // response is built.
  std::optional<base::HttpError> send_failure;
};

// Answers by exact URL; unknown URLs fail to send. Records every request. Shared by the clients
// it makes, so one test sees all requests of a run.
class FakeServer {
 public:
  // A second call for the same URL replaces the first answer, which lets a test change what is
  // served between two commands.
  void route(const std::string& url, FakeResponse response) {
    std::lock_guard lock(m_mutex);
    m_routes[url] = std::move(response);
  }
  // Returns a copy made under the lock, so the caller can keep it while further requests are
  // recorded.
  std::vector<base::HttpRequest> requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
  }
  HttpClientFactory factory();

 private:
  friend class FakeClient;
  mutable std::mutex m_mutex;
  std::map<std::string, FakeResponse> m_routes;
  std::vector<base::HttpRequest> m_requests;
};

class FakeBody : public base::HttpBodySource {
 public:
  explicit FakeBody(std::vector<std::string> chunks) : m_chunks(std::move(chunks)) {}
  // An empty span without an error marks the end of the body. A spans points into m_chunks, so it
  // is valid only while this body lives.
  quillbox::result<std::span<const std::byte>, base::HttpError> next_chunk() override {
    if (m_next == m_chunks.size()) return std::span<const std::byte>{};
    const std::string& chunk = m_chunks[m_next++];
    return std::span<const std::byte>(reinterpret_cast<const std::byte*>(chunk.data()), chunk.size());
  }

 private:
  std::vector<std::string> m_chunks;
  std::size_t m_next = 0;
};

class FakeClient : public base::HttpClient {
 public:
  explicit FakeClient(FakeServer* server) : m_server(server) {}
  quillbox::result<base::HttpResponse, base::HttpError> get(const base::HttpRequest& request) override {
    std::lock_guard lock(m_server->m_mutex);
    // Recorded before the lookup, so requests that go on to fail are listed too.
    m_server->m_requests.push_back(request);
    const auto it = m_server->m_routes.find(request.url);
    if (it == m_server->m_routes.end() || it->second.send_failure) {
      // Starts as a connection failure for an unrouted URL; a route with its own send_failure
      // overwrites it below.
      base::HttpError failure;
      failure.kind = base::HttpErrorKind::request;
      failure.failure = base::HttpFailure::connect;
      failure.url = request.url;
      if (it != m_server->m_routes.end()) failure = *it->second.send_failure;
      return quillbox::unexpected(failure);
    }
    base::HttpHeaders headers;
    for (const auto& [name, value] : it->second.headers) headers.add(name, value);
    return base::HttpResponse(it->second.status, "", std::move(headers), request.url,
                              std::make_unique<FakeBody>(it->second.chunks));
  }

 private:
  FakeServer* m_server;
};

// Defined down here because make_unique needs the complete FakeClient.
inline HttpClientFactory FakeServer::factory() {
  // The factory is copied into every update; it must not outlive the test's server, which the
  // tests guarantee by keeping the server in the fixture.
  return [this]() -> quillbox::result<std::unique_ptr<base::HttpClient>, base::HttpError> {
    return std::unique_ptr<base::HttpClient>(std::make_unique<FakeClient>(this));
  };
}

// Dereferences the parse result unchecked, so the text must be a valid URL.
inline base::Url url(const std::string& text) { return *base::Url::parse(text); }

}  // namespace quillbox::update::testing
