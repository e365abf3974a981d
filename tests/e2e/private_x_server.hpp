// SPDX-License-Identifier: MIT
#pragma once
// An X server of the test's own, optionally with a window manager, for tests that move the
// pointer, need window-manager behaviour (maximize) or must not be covered by windows of tests
// running beside them on the shared display.

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "child_process.hpp"

namespace quillbox::e2e {

class PrivateXServer {
 public:
  enum class WindowManager { none, openbox };

  // Starts Xvfb on a free display (chosen by the server itself) with one screen of this size,
  // then the window manager, and waits until the manager has taken the screen. ok() is false
  // when any of that failed; error() says why.
  PrivateXServer(int width, int height, WindowManager manager);
  // Stops the window manager and the server.
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  bool ok() const { return m_error.empty(); }
  const std::string& error() const { return m_error; }
  // ":N", for DISPLAY.
  const std::string& display() const { return m_display; }

 private:
  pid_t m_server = -1;
  std::string m_display;
  std::string m_error;
  std::unique_ptr<ChildProcess> m_manager;
};

}  // namespace quillbox::e2e
