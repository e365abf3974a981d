// SPDX-License-Identifier: MIT
#pragma once
// The running application: the event loop on the main thread, the window table, exit and
// restart. The process ends from inside run(); nothing on other threads is awaited.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "host/event_loop.hpp"
#include "host/single_instance.hpp"
#include "host/window_host.hpp"
#include "host/window_options.hpp"

namespace quillbox::host {

class Application {
 public:
  // The code a restart from another thread asks the loop to exit with; it never becomes the
  // process exit code.
  static constexpr int restart_exit_code = INT32_MAX;
  // Process exit code of a fatal failure at setup or inside an event handler.
  static constexpr int fatal_exit_code = 101;

  using Setup = std::function<result<void>(Application&)>;
  // Decides for a window (by label) whether a close request is kept from closing it.
  using CloseGuard = std::function<bool(const std::string& label)>;

  // Connects to the window system and binds the event loop to the calling thread, which
  // becomes the main (UI) thread. Thread: UI.
  static result<std::unique_ptr<Application>> create();

  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Thread: any.
  EventLoop& loop() { return *m_loop; }
  // Thread: any. Fails with "the event loop has been closed" after the loop ended.
  result<void> post(std::function<void()> task) { return m_loop->post(std::move(task)); }

  // Creates a window and enters it in the window table. Fails for a label already in use or
  // when the window system refuses. Thread: UI.
  result<WindowHost*> create_window(const WindowOptions& options);
  // Null when no window has this label. Thread: UI.
  WindowHost* window(std::string_view label) const;
  // Labels of the windows in the table, sorted. Thread: UI.
  std::vector<std::string> window_labels() const;
  // The same for the windows whose native window still exists, the ones the page's services may
  // act on: null for any other label. Thread: UI.
  WindowHost* live_window(std::string_view label) const;
  std::vector<std::string> live_window_labels() const;

  // Installed on every window, present and future; asked after the window's listeners have
  // seen the close request. Thread: UI.
  void set_close_guard(CloseGuard guard);

  // Whether a close request would be held now for any window that still exists. Thread: UI.
  bool close_would_be_held() const;
  // Asks every window that still exists to close, as the user's close request does. Thread: UI.
  void request_close_all();
  // Runs `hand_off` in place of the normal end once the event loop has ended: it does the exit
  // clean-up itself and ends the process (an update's installer hand-off). Thread: UI.
  void hand_off_at_exit(std::function<void()> hand_off);

  // What exit_cleanup() runs: releasing everything handed out to pages. Thread: UI, before run.
  void set_exit_cleanup(std::function<void()> cleanup);
  // Runs the cleanup hook; returns when done. Thread: any.
  void exit_cleanup();

  // Posts an exit request. The process then ends with code 0 whatever `code` is (the code is
  // only reported). Fails when the loop has ended. Thread: any.
  result<void> request_exit(int code);

  // Keeps the program's instance claim for the life of the process; a restart lets go of it
  // before the new instance starts, so that one is not turned away as a second start.
  // Thread: UI, before run.
  void hold_instance(std::unique_ptr<SingleInstance> instance) { m_instance = std::move(instance); }

  // Restarts the program: a new instance with the same arguments, then this process ends
  // with 0. On the main thread it happens at once; from another thread the main thread
  // carries it out and the calling thread sleeps until the process ends. Thread: any.
  [[noreturn]] void restart();

  // Runs the event loop for the rest of the process. `setup` runs once on the loop's
  // started event; when it fails, "Failed to setup app: " and the error go to standard error
  // and the process ends with fatal_exit_code. Thread: UI.
  [[noreturn]] void run(Setup setup);

 private:
  Application();
  void on_window_destroyed(const std::string& label);
  void on_exit_requested(std::optional<int> code);
  [[noreturn]] void relaunch_and_end();

  std::unique_ptr<EventLoop> m_loop;
  std::map<std::string, std::unique_ptr<WindowHost>, std::less<>> m_windows;
  CloseGuard m_close_guard;
  std::mutex m_cleanup_mutex;
  std::function<void()> m_exit_cleanup;  // guarded by m_cleanup_mutex
  std::atomic<bool> m_restart{false};
  int m_exit_code = 0;
  std::function<void()> m_hand_off;
  std::unique_ptr<SingleInstance> m_instance;
};

}  // namespace quillbox::host
