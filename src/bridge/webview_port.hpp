// SPDX-License-Identifier: MIT
#pragma once
// What the bridge needs from the window host, and nothing more. The host implements it; the
// bridge never sees a native handle.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.hpp"

namespace quillbox::bridge {

// A main-frame document of a web view, by number: each committed document has a number of its
// own. What the host sends on behalf of a request belongs to the document that made it, and
// is dropped once another document is shown.
using DocumentId = std::uint64_t;
// Addresses whichever document is shown at delivery.
inline constexpr DocumentId any_document = 0;

class WebViewPort {
 public:
  virtual ~WebViewPort() = default;

  // Queues `script` for evaluation in the web view with that label, in posting order, for
  // `document` only: when the web view shows another document by the time the script would
  // run, it is dropped there. Fails when the request cannot be queued (the web view is gone).
  // Thread: any.
  virtual result<void> eval_script(std::string_view webview_label, DocumentId document, std::string script) = 0;
  // The document that the web view shows now; `any_document` when it is gone. Read on the UI
  // thread while a request of the page is received, it is the document that sent it.
  // Thread: any.
  virtual DocumentId document(std::string_view webview_label) const = 0;
  // Thread: any.
  virtual bool exists(std::string_view webview_label) const = 0;
  // The label of the window that holds the web view; nothing when it is gone. Thread: any.
  virtual std::optional<std::string> window_label(std::string_view webview_label) const = 0;
  // The web view's current page URL; nothing when it is gone. Thread: any.
  virtual std::optional<std::string> current_url(std::string_view webview_label) const = 0;
};

// A calling web view: a port, a label and the document that called. Cheap to copy; keeps the
// port alive. Without a document (as the transports hold it before a request arrives) it
// addresses whichever document is shown.
class WebViewRef {
 public:
  WebViewRef() = default;
  WebViewRef(std::shared_ptr<WebViewPort> port, std::string label, DocumentId document = any_document)
      : m_port(std::move(port)), m_label(std::move(label)), m_document(document) {}

  const std::string& label() const noexcept { return m_label; }
  DocumentId document() const noexcept { return m_document; }
  // The same web view, bound to the document that it shows now. Thread: UI, while the
  // request of that document is being received.
  WebViewRef for_current_document() const {
    return WebViewRef(m_port, m_label, m_port ? m_port->document(m_label) : any_document);
  }
  // False once the web view shows another document than this reference's. Thread: any.
  bool is_current_document() const {
    if (m_document == any_document) return exists();
    return m_port && m_port->document(m_label) == m_document;
  }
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
    return m_port->eval_script(m_label, m_document, std::move(script));
  }
  const std::shared_ptr<WebViewPort>& port() const noexcept { return m_port; }

 private:
  std::shared_ptr<WebViewPort> m_port;
  std::string m_label;
  DocumentId m_document = any_document;
};

}  // namespace quillbox::bridge
