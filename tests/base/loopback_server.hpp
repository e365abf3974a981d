// SPDX-License-Identifier: MIT
#pragma once
// Starts tools/https_test_server.py on a free loopback port for one test process. On Linux the
// server ends when its standard input closes, so it goes away with the test process even after a
// crash. Windows builds run under Wine, which starts the build machine's Python by its Unix path;
// there the server reports its port through a file and ends after a fixed lifetime.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace quillbox::test {

#ifdef _WIN32

class LoopbackServer {
 public:
  // `work_dir` must lie on Wine's Z: drive (the Unix root), e.g. Z:\tmp\name; HTTPS when `tls`.
  // Throws when the server cannot be started (not under Wine, no Python).
  LoopbackServer(const std::filesystem::path& work_dir, bool tls) {
    const std::string windows_dir = work_dir.string();
    if (windows_dir.size() < 3 || (windows_dir[0] != 'Z' && windows_dir[0] != 'z') || windows_dir[1] != ':') {
      throw std::runtime_error("the work folder must be on Z:");
    }
    std::string unix_dir = windows_dir.substr(2);
    for (char& c : unix_dir) {
      if (c == '\\') c = '/';
    }
    std::filesystem::create_directories(work_dir);
    const std::string name = tls ? "https" : "http";
    const std::filesystem::path port_file = work_dir / (name + ".port");
    std::filesystem::remove(port_file);
    std::filesystem::remove(std::filesystem::path(port_file) += ".stop");
    std::string command = "Z:\\usr\\bin\\python3 " + std::string(QUILLBOX_SOURCE_DIR) +
                          "/tools/https_test_server.py --port 0 --lifetime 120 --port-file " + unix_dir + "/" + name +
                          ".port";
    if (tls) command += " --tls-dir " + unix_dir + "/tls";
    std::wstring wide(command.begin(), command.end());
    // The server gets the null device for its standard handles: sharing ours with a Linux child
    // loses this process's later output under Wine.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE null_device = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inheritable, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_device;
    startup.hStdOutput = null_device;
    startup.hStdError = null_device;
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(nullptr, wide.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    if (null_device != INVALID_HANDLE_VALUE) CloseHandle(null_device);
    if (!started) throw std::runtime_error("could not start the test server");
    m_process = process.hProcess;
    CloseHandle(process.hThread);
    for (int i = 0; i < 600 && m_port == 0; ++i) {
      std::ifstream in(port_file);
      if (!(in >> m_port)) {
        m_port = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    m_port_file = port_file;
    m_stop_file = port_file;
    m_stop_file += ".stop";
    if (m_port == 0) throw std::runtime_error("the test server did not report its port");
  }

  ~LoopbackServer() {
    // A Linux process started by Wine does not end through TerminateProcess; it watches for this
    // file and removes its port file as it goes.
    std::ofstream(m_stop_file).put('\n');
    for (int i = 0; i < 100 && std::filesystem::exists(m_port_file); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (m_process != nullptr) CloseHandle(m_process);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return m_port; }

 private:
  HANDLE m_process = nullptr;
  std::filesystem::path m_port_file;
  std::filesystem::path m_stop_file;
  int m_port = 0;
};

#else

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

// A loopback socket that listens and never accepts: connections complete in the kernel, and then
// nothing is ever said, not even a TLS greeting. Closing it resets the waiting connections.
class SilentListener {
 public:
  SilentListener() : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(m_fd, 64) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      close_now();
      throw std::runtime_error("could not listen on loopback");
    }
    m_port = ntohs(address.sin_port);
  }
  ~SilentListener() { close_now(); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  int port() const { return m_port; }
  void close_now() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd;
  int m_port = 0;
};

#endif

}  // namespace quillbox::test
