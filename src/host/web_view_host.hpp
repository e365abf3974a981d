// SPDX-License-Identifier: MIT
#pragma once
// The web view that fills a window. Created and destroyed on the UI thread; eval_script,
// exists and current_url are safe from any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "host/event_loop.hpp"
#include "host/theme.hpp"
#include "host/web_view_options.hpp"
#include "host/window_host.hpp"

namespace quillbox::host {

class WebViewHost {
 public:
  // Creates the web view inside `window` and starts loading options.url. Fails with the
  // operating system's text when the data directory cannot be created, or with
  // "failed to create webview: " and the cause. On Windows the runtime's failures read
  // "runtime error: " and that text, and without a runtime the user is shown the missing-runtime
  // dialog first and the failure is "runtime error: Could not find the webview runtime, make sure
  // it is installed". `loop` and `window` must outlive the result.
  // Thread: UI.
  static result<std::unique_ptr<WebViewHost>> create(EventLoop& loop, WindowHost& window, WebViewOptions options);

  // Removes the web view from its window (when both still exist). Thread: UI.
  ~WebViewHost();
  WebViewHost(const WebViewHost&) = delete;
  WebViewHost& operator=(const WebViewHost&) = delete;

  // Thread: any.
  const std::string& label() const;
  // Evaluates `script` in the main frame, in calling order; scripts wait until the first page
  // has committed. The result and any script failure are ignored. Fails once the web view is
  // gone. Thread: any.
  result<void> eval_script(std::string script);
  // The same, for the main-frame document numbered `document` only (see document()): dropped
  // when another document is shown by the time it would run. Thread: any.
  result<void> eval_script(std::uint64_t document, std::string script);
  // The number of the main-frame document now shown; a new one at every main-frame commit and
  // whenever the shown document ends. Read on the UI thread while handling what a document
  // sent, it names that document. Thread: any.
  std::uint64_t document() const;
  // False after the page closed itself or the window was destroyed. Thread: any.
  bool exists() const;
  // The page URL including query and fragment; nothing once gone. Thread: any.
  std::optional<std::string> current_url() const;

  // The page's prefers-color-scheme follows this. Thread: UI.
  void set_theme(Theme theme);

  struct Impl;

 private:
  explicit WebViewHost(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> m_impl;
};

}  // namespace quillbox::host
