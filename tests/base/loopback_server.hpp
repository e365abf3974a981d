// SPDX-License-Identifier: MIT
#pragma once
// Starts tools/https_test_server.py on a free loopback port for one test process. The server ends
// when its standard input closes, so it goes away with the test process even after a crash.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace quillbox::test {

class LoopbackServer {
 public:
  // Plain HTTP when `tls_dir` is empty; otherwise HTTPS with a throw-away CA made in `tls_dir`.
  explicit LoopbackServer(const std::filesystem::path& tls_dir = {}) {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);

    const std::string script = std::string(QUILLBOX_SOURCE_DIR) + "/tools/https_test_server.py";
    // Debian's interpreter directly: a version-manager shim in PATH can add seconds per start.
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    std::vector<std::string> args = {python, script, "--port", "0"};
    if (!tls_dir.empty()) {
      args.push_back("--tls-dir");
      args.push_back(tls_dir.string());
    }
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&m_pid, python.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    m_stdin = to_child[1];
    if (spawned != 0) {
      close(from_child[0]);
      throw std::runtime_error("could not start the test server");
    }
    FILE* out = fdopen(from_child[0], "r");
    char line[64] = {};
    const bool got = out != nullptr && std::fgets(line, sizeof line, out) != nullptr;
    if (out != nullptr) std::fclose(out);
    if (!got || std::sscanf(line, "PORT %d", &m_port) != 1) {
      stop();
      throw std::runtime_error("the test server did not report its port");
    }
  }

  ~LoopbackServer() { stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return m_port; }

 private:
  void stop() {
    if (m_stdin >= 0) {
      close(m_stdin);
      m_stdin = -1;
    }
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
      m_pid = -1;
    }
  }

  pid_t m_pid = -1;
  int m_stdin = -1;
  int m_port = 0;
};

}  // namespace quillbox::test
