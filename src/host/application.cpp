// SPDX-License-Identifier: MIT
#include "host/application.hpp"

#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>
#include <utility>

#include "host/process.hpp"
#include "host/window_system.hpp"

namespace quillbox::host {

Application::Application() : m_loop(std::make_unique<EventLoop>()) {}

Application::~Application() = default;

result<std::unique_ptr<Application>> Application::create() {
  if (auto ready = init_window_system(); !ready) return unexpected(std::move(ready).error());
  return std::unique_ptr<Application>(new Application());
}

result<WindowHost*> Application::create_window(const WindowOptions& options) {
  if (m_windows.contains(options.label)) return fail("a window with label `" + options.label + "` already exists");
  auto created = WindowHost::create(*m_loop, options);
  if (!created) return unexpected(std::move(created).error());
  WindowHost* window = created->get();
  const std::string label = options.label;
  window->set_close_guard([this, label] { return m_close_guard && m_close_guard(label); });
  window->add_listener([this, label](const WindowEvent& event) {
    if (std::holds_alternative<WindowDestroyed>(event)) on_window_destroyed(label);
  });
  m_windows.emplace(label, std::move(*created));
  return window;
}

WindowHost* Application::window(std::string_view label) const {
  const auto found = m_windows.find(label);
  return found == m_windows.end() ? nullptr : found->second.get();
}

std::vector<std::string> Application::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, window] : m_windows) labels.push_back(label);
  return labels;
}

WindowHost* Application::live_window(std::string_view label) const {
  WindowHost* host = window(label);
  if (!host || host->is_destroyed()) return nullptr;
  return host;
}

std::vector<std::string> Application::live_window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, window] : m_windows) {
    if (!window->is_destroyed()) labels.push_back(label);
  }
  return labels;
}

void Application::set_close_guard(CloseGuard guard) { m_close_guard = std::move(guard); }

bool Application::close_would_be_held() const {
  for (const auto& [label, window] : m_windows) {
    if (!window->is_destroyed() && window->close_would_be_held()) return true;
  }
  return false;
}

void Application::request_close_all() {
  // Closing one window changes the table; ask by label.
  for (const std::string& label : live_window_labels()) {
    if (WindowHost* window = live_window(label)) window->request_close();
  }
}

void Application::hand_off_at_exit(std::function<void()> hand_off) { m_hand_off = std::move(hand_off); }

void Application::set_exit_cleanup(std::function<void()> cleanup) {
  std::lock_guard lock(m_cleanup_mutex);
  m_exit_cleanup = std::move(cleanup);
}

void Application::exit_cleanup() {
  std::lock_guard lock(m_cleanup_mutex);
  if (m_exit_cleanup) m_exit_cleanup();
}

void Application::on_window_destroyed(const std::string& label) {
  // The window is still inside its own destroy handler here; drop it from the table once that
  // has returned.
  (void)m_loop->post([this, label] {
    m_windows.erase(label);
    if (m_windows.empty()) on_exit_requested(std::nullopt);
  });
}

result<void> Application::request_exit(int code) {
  return m_loop->post([this, code] { on_exit_requested(code); });
}

void Application::on_exit_requested(std::optional<int>) {
  // Nothing here prevents an exit, and the requested code is not the process's exit code.
  m_exit_code = 0;
  m_loop->quit();
}

void Application::restart() {
  if (!m_loop->on_ui_thread()) {
    m_restart.store(true, std::memory_order_relaxed);
    if (request_exit(restart_exit_code)) {
      // The main thread restarts and ends the process; nothing more may run on this thread.
      for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    // The loop has ended already: carry the restart out here. (No logger is installed, so
    // the failed request is not reported anywhere.)
  }
  exit_cleanup();
  relaunch_and_end();
}

void Application::relaunch_and_end() {
  m_instance.reset();
  if (auto executable = current_executable()) {
    // A failed start leaves the user without a program, but the old one still ends with 0.
    (void)spawn_detached(relaunch_arguments(*executable, process_arguments()));
  }
  end_process(0);
}

void Application::run(Setup setup) {
  (void)m_loop->post([this, setup = std::move(setup)]() mutable {
    // Moved out first, so the hook can run only once.
    auto hook = std::exchange(setup, nullptr);
    if (auto done = hook(*this); !done) {
      std::fprintf(stderr, "Failed to setup app: %s\n", done.error().text.c_str());
      end_process(fatal_exit_code);
    }
  });
  try {
    m_loop->run();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "error in an event handler: %s\n", failure.what());
    end_process(fatal_exit_code);
  } catch (...) {
    std::fprintf(stderr, "error in an event handler\n");
    end_process(fatal_exit_code);
  }
  // The installer relaunches the program itself, so a pending restart gives way to it.
  if (auto hand_off = std::exchange(m_hand_off, nullptr)) hand_off();
  exit_cleanup();
  if (m_restart.load(std::memory_order_relaxed)) relaunch_and_end();
  end_process(m_exit_code);
}

}  // namespace quillbox::host
