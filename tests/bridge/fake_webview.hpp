// SPDX-License-Identifier: MIT
#pragma once
// A web view stand-in for bridge tests: records every script it is asked to evaluate.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/webview_port.hpp"

namespace quillbox::bridge::testing {

// Keeps a table of web views by label, each with its window, URL and current document number, and
// answers the port's queries from it. Depending on that table and a failure switch, eval_script
// logs a script, drops and counts it, or fails. Tests set up the state first and read the log and
// the drop count afterwards. One mutex guards all of it and each method holds it throughout, since
// calls can come from pool threads; the log is handed out as a copy.
class FakeWebViews final : public WebViewPort {
 public:
  struct Evaluated {
    std::string label;
    std::string script;
    DocumentId document = any_document;
  };

  void add(std::string label, std::string window_label, std::string url = "https://app.example.com/") {
    std::lock_guard lock(m_mutex);
    // Adding a label that already exists replaces its entry, which also sets the document number
    // back to 1.
    m_views[std::move(label)] = View{std::move(window_label), std::move(url)};
  }
  void remove(std::string_view label) {
    std::lock_guard lock(m_mutex);
    m_views.erase(std::string(label));
  }
  // The view shows a new document, as after a navigation: scripts addressed to the old one are
  // dropped (and counted) like the host drops them at delivery.
  void next_document(std::string_view label) {
    std::lock_guard lock(m_mutex);
    // An unknown label is ignored, and no entry is created for it.
    if (const auto it = m_views.find(std::string(label)); it != m_views.end()) ++it->second.document;
  }
  std::size_t dropped() const {
    std::lock_guard lock(m_mutex);
    return m_dropped;
  }
  void fail_evaluations(bool fail_them) {
    std::lock_guard lock(m_mutex);
    m_fail = fail_them;
  }

  result<void> eval_script(std::string_view label, DocumentId document, std::string script) override {
    std::lock_guard lock(m_mutex);
    // Checked before the lookup, so while the switch is on even an unknown label gets this error.
    if (m_fail) return fail("script evaluation failed");
    const auto it = m_views.find(std::string(label));
    if (it == m_views.end()) return fail("failed to acquire webview reference");
    // Only a script addressed to a specific document can be dropped: one for document 1 is counted
    // and discarded once the view shows 2. The caller still sees success.
    if (document != any_document && document != it->second.document) {
      ++m_dropped;
      return {};
    }
    m_evaluated.push_back({std::string(label), std::move(script), document});
    return {};
  }
  DocumentId document(std::string_view label) const override {
    std::lock_guard lock(m_mutex);
    const auto it = m_views.find(std::string(label));
    // An unknown label gives any_document, the value that eval_script does not compare.
    return it == m_views.end() ? any_document : it->second.document;
  }
  bool exists(std::string_view label) const override {
    std::lock_guard lock(m_mutex);
    return m_views.contains(std::string(label));
  }
  std::optional<std::string> window_label(std::string_view label) const override {
    std::lock_guard lock(m_mutex);
    const auto it = m_views.find(std::string(label));
    if (it == m_views.end()) return std::nullopt;
    return it->second.window;
  }
  std::optional<std::string> current_url(std::string_view label) const override {
    std::lock_guard lock(m_mutex);
    const auto it = m_views.find(std::string(label));
    if (it == m_views.end()) return std::nullopt;
    return it->second.url;
  }

  std::vector<Evaluated> evaluated() const {
    std::lock_guard lock(m_mutex);
    return m_evaluated;
  }
  std::vector<std::string> scripts() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (const auto& e : m_evaluated) out.push_back(e.script);
    return out;
  }
  // Empties the log only; the views, the drop count and the failure switch keep their state.
  void clear() {
    std::lock_guard lock(m_mutex);
    m_evaluated.clear();
  }

 private:
  struct View {
    std::string window;
    std::string url;
    DocumentId document = 1;
  };
  mutable std::mutex m_mutex;
  std::map<std::string, View> m_views;
  std::vector<Evaluated> m_evaluated;
  bool m_fail = false;
  std::size_t m_dropped = 0;
};

// Makes a port with one web view "main" in window "main", and a reference to it.
inline std::pair<std::shared_ptr<FakeWebViews>, WebViewRef> main_webview(std::string window = "main",
                                                                         std::string label = "main") {
  auto views = std::make_shared<FakeWebViews>();
  views->add(label, std::move(window));
  return {views, WebViewRef(views, label)};
}

}  // namespace quillbox::bridge::testing
