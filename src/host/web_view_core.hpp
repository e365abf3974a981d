// SPDX-License-Identifier: MIT
#pragma once
// What every back end's web view keeps the same way: whether it still lives, which page it
// shows and which main-frame document that is (read from any thread), and the host's scripts,
// held until the first page has committed because a script run before that lands in the empty
// document and is lost.

#include <atomic>
#include <cstdint>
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

  // The number of the main-frame document now shown. Each committed document gets a number of
  // its own, and so does the time after a document ended without a successor (the status
  // screen, a dead content process, a web view gone), so a number names one document only.
  // Never `any_document`. Thread: any.
  std::uint64_t document() const noexcept { return m_document.load(); }
  // The shown document is over: whatever was addressed to it is dropped from now on. Called
  // before anyone hears of the end, so that nothing registered for the old document after its
  // end can pass for the new one. Thread: UI.
  void next_document() noexcept { m_document.fetch_add(1); }

  // Thread: UI. Runs `script` when it is addressed to the document now shown (or to
  // `any_document`); anything addressed to another document is dropped here, in the same turn
  // as the evaluation.
  void run_or_hold(std::uint64_t document, std::string script);
  // Runs the held scripts in order, the first time only.
  void page_committed();
  void drop_held_scripts();

  // What a script for whichever document is shown is addressed to.
  static constexpr std::uint64_t any_document = 0;

 protected:
  // Thread: UI. False once the engine's view is gone; scripts are then dropped.
  virtual bool has_view() const = 0;
  virtual void evaluate(const std::string& script) = 0;
  // A script for the document now shown, named by its number; a back end that can make sure
  // in the page itself that it runs in that document only does so here.
  virtual void evaluate_for_document(std::uint64_t document, const std::string& script) {
    (void)document;
    evaluate(script);
  }

 private:
  mutable std::mutex m_mutex;
  bool m_alive = false;
  std::string m_url;
  std::atomic<std::uint64_t> m_document{1};
  bool m_committed = false;
  struct Held {
    std::uint64_t document;
    std::string script;
  };
  std::deque<Held> m_held;
};

// eval_script for any back end: at once on the UI thread, else posted there, in calling order;
// whether `document` is still the one shown is decided there, at delivery. Fails once the web
// view is gone. Thread: any.
result<void> eval_script_on_ui(const std::shared_ptr<WebViewCore>& core, std::uint64_t document, std::string script);

}  // namespace quillbox::host::detail
