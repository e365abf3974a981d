// SPDX-License-Identifier: MIT
#pragma once
// The end-to-end tests' loopback page server (page_server.py): serves a folder of pages and keeps
// what the pages POST to /<name> as <name>.json in the test's own folder.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "child_process.hpp"
#include "file_text.hpp"
#include "x11_display.hpp"

namespace quillbox::e2e {

// How the probe's greet command ends every reply.
inline const std::string greeting_suffix = "! You've been greeted from C++!";

class PageServer {
 public:
  // `port`: the one to listen on; empty for any free one.
  PageServer(const std::string& root, std::filesystem::path out_dir, const std::string& port = {})
      : m_out(std::move(out_dir)), m_process(arguments(root, m_out, port)) {}

  // False when the server has not told its port within ten seconds.
  bool wait_ready() {
    using namespace std::chrono_literals;
    if (!wait_until([&] { return std::filesystem::exists(m_out / "port"); }, 10s)) return false;
    m_port = read_file(m_out / "port").value_or("");
    return !m_port.empty();
  }

  const std::string& port() const { return m_port; }
  std::string stderr_text() const { return m_process.stderr_text(); }

  // What a page posted to /<name>, once it arrives within `timeout`.
  std::optional<nlohmann::json> wait_json(const std::string& name, std::chrono::milliseconds timeout) const {
    const auto file = m_out / (name + ".json");
    if (!wait_until([&] { return std::filesystem::exists(file); }, timeout)) return std::nullopt;
    return nlohmann::json::parse(*read_file(file));
  }

 private:
  static std::vector<std::string> arguments(const std::string& root, const std::filesystem::path& out,
                                            const std::string& port) {
    std::vector<std::string> argv{"/usr/bin/python3", QUILLBOX_E2E_DIR "/page_server.py", root, out.string(),
                                  (out / "port").string()};
    if (!port.empty()) argv.push_back(port);
    return argv;
  }

  std::filesystem::path m_out;
  ChildProcess m_process;
  std::string m_port;
};

// A test with a fresh folder of its own (a home inside it) and a page server recording into it;
// skipped without an X display.
class PageServerTest : public ::testing::Test {
 protected:
  // Call from SetUp. `folder` names the test's folder under the build tree.
  void serve(const std::string& root, const std::string& folder) {
    if (!x.ok()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // A folder per test: tests of one fixture run side by side, and each start's profile (its HOME)
    // must be its own, or the program's single-instance claim hands one test's start to another's.
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : test) {
      if (c == '/') c = '_';
    }
    dir = std::filesystem::path(QUILLBOX_BINARY_DIR) / folder / test;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "home");
    server.emplace(root, dir);
    ASSERT_TRUE(server->wait_ready()) << server->stderr_text();
    port = server->port();
  }

  std::optional<nlohmann::json> wait_json(const std::string& name, std::chrono::milliseconds timeout) const {
    return server->wait_json(name, timeout);
  }

  X11Display x;
  std::filesystem::path dir;
  std::optional<PageServer> server;
  std::string port;
};

}  // namespace quillbox::e2e
