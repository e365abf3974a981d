// SPDX-License-Identifier: MIT
#pragma once
// What the bridge needs from the window host, and nothing more. The host implements it; the
// bridge never sees a native handle.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.hpp"

namespace quillbox::bridge {

class WebViewPort {
 public:
  virtual ~WebViewPort() = default;

  // Queues `script` for evaluation in the web view with that label, in posting order. Fails when
  // the request cannot be queued (the web view is gone). Thread: any.
  virtual result<void> eval_script(std::string_view webview_label, std::string script) = 0;
  // Thread: any.
  virtual bool exists(std::string_view webview_label) const = 0;
  // The label of the window that holds the web view; nothing when it is gone. Thread: any.
  virtual std::optional<std::string> window_label(std::string_view webview_label) const = 0;
  // The web view's current page URL; nothing when it is gone. Thread: any.
  virtual std::optional<std::string> current_url(std::string_view webview_label) const = 0;
};

// A calling web view: a port and a label. Cheap to copy; keeps the port alive.
class WebViewRef {
 public:
  WebViewRef() = default;
  WebViewRef(std::shared_ptr<WebViewPort> port, std::string label) : m_port(std::move(port)), m_label(std::move(label)) {}

  const std::string& label() const noexcept { return m_label; }
  // Thread: any (for all below).
  std::string window_label() const {
    if (!m_port) return {};
    return m_port->window_label(m_label).value_or(std::string());
  }
  bool exists() const { return m_port && m_port->exists(m_label); }
  std::optional<std::string> current_url() const {
    if (!m_port) return std::nullopt;
    return m_port->current_url(m_label);
  }
  result<void> eval(std::string script) const {
    if (!m_port) return fail("failed to acquire webview reference");
    return m_port->eval_script(m_label, std::move(script));
  }
  const std::shared_ptr<WebViewPort>& port() const noexcept { return m_port; }

 private:
  std::shared_ptr<WebViewPort> m_port;
  std::string m_label;
};

}  // namespace quillbox::bridge
