// SPDX-License-Identifier: MIT
#include "private_x_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "x11_display.hpp"

// Runs an Xvfb process and, if asked, openbox on its display for the lifetime of one object. The
// constructor spawns the server, learns the display number through a pipe, and only then starts
// the manager, which needs that number in DISPLAY. Failures of these steps are stored in m_error,
// not thrown, so the destructor still runs and stops what was started.
extern char** environ;

namespace quillbox::e2e {
namespace {

using namespace std::chrono_literals;

// Reads the display number that Xvfb writes to its -displayfd once it accepts connections.
std::optional<std::string> read_display_number(int fd, std::chrono::milliseconds timeout) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (text.find('\n') == std::string::npos) {
    // Recomputed on each pass, so partial reads or an interrupted poll do not restart the timeout.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return std::nullopt;
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[32];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    // Zero means no write end is open any more, as when the server exits before reporting.
    if (got <= 0) return std::nullopt;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  // "99\n" becomes "99" here, and later the display ":99".
  text.resize(text.find('\n'));
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

PrivateXServer::PrivateXServer(int width, int height, WindowManager manager) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    m_error = "pipe failed";
    return;
  }
  // Only the read end closes on exec; Xvfb must inherit the write end, whose number it gets as an
  // argument.
  fcntl(pipe_fds[0], F_SETFD, FD_CLOEXEC);
  std::vector<std::string> argv{
      "/usr/bin/Xvfb", "-displayfd", std::to_string(pipe_fds[1]),
      "-screen",       "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
      "-nolisten",     "tcp",        "-noreset"};
  std::vector<char*> pointers;
  for (auto& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devnull >= 0) posix_spawn_file_actions_adddup2(&actions, devnull, STDERR_FILENO);
  const int status = posix_spawn(&m_server, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (devnull >= 0) close(devnull);
  // While the parent held this copy, a server that died would give no end of file and the read
  // would wait the full 30 s.
  close(pipe_fds[1]);
  if (status != 0) {
    close(pipe_fds[0]);
    // The pid is unspecified after a failed spawn; -1 makes the destructor skip its kill.
    m_server = -1;
    m_error = std::string("cannot start Xvfb: ") + std::strerror(status);
    return;
  }
  const auto number = read_display_number(pipe_fds[0], 30s);
  close(pipe_fds[0]);
  if (!number) {
    m_error = "Xvfb did not report its display";
    return;
  }
  m_display = ":" + *number;

  if (manager == WindowManager::none) return;
  try {
    m_manager =
        std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                                       std::map<std::string, std::optional<std::string>>{{"DISPLAY", m_display}});
  } catch (const std::exception& e) {
    m_error = e.what();
    return;
  }
  X11Display x(m_display);
  if (!x.ok() || !wait_until([&] { return x.has_window_manager(); }, 30s)) {
    m_error = "the window manager did not start: " + m_manager->stderr_text();
  }
}

PrivateXServer::~PrivateXServer() {
  // The manager goes first, while its display still exists.
  m_manager.reset();
  if (m_server > 0) {
    // A terminated (not killed) server removes its lock file and socket.
    kill(m_server, SIGTERM);
    // waitpid gives 0 while the server runs and its pid once reaped, so success needs no further
    // wait.
    if (!wait_until([&] { return waitpid(m_server, nullptr, WNOHANG) == m_server; }, 10s)) {
      kill(m_server, SIGKILL);
      waitpid(m_server, nullptr, 0);
    }
  }
}

}  // namespace quillbox::e2e
