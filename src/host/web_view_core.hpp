// SPDX-License-Identifier: MIT
#pragma once
// What every back end's web view keeps the same way: whether it still lives and which page it
// shows (read from any thread), and the host's scripts, held until the first page has committed
// because a script run before that lands in the empty document and is lost.

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "host/event_loop.hpp"

namespace quillbox::host::detail {

class WebViewCore {
 public:
  virtual ~WebViewCore() = default;

  EventLoop* loop = nullptr;
  std::string label;

  // Thread: any.
  bool is_alive() const;
  // Nothing once gone.
  std::optional<std::string> url() const;
  void set_alive(bool alive);
  void set_url(std::string url);

  // Thread: UI.
  void run_or_hold(std::string script);
  // Runs the held scripts in order, the first time only.
  void page_committed();
  void drop_held_scripts();

 protected:
  // Thread: UI. False once the engine's view is gone; scripts are then dropped.
  virtual bool has_view() const = 0;
  virtual void evaluate(const std::string& script) = 0;

 private:
  mutable std::mutex m_mutex;
  bool m_alive = false;
  std::string m_url;
  bool m_committed = false;
  std::deque<std::string> m_held;
};

// eval_script for any back end: at once on the UI thread, else posted there, in calling order.
// Fails once the web view is gone. Thread: any.
result<void> eval_script_on_ui(const std::shared_ptr<WebViewCore>& core, std::string script);

}  // namespace quillbox::host::detail
