// SPDX-License-Identifier: MIT
#include "host/web_view_core.hpp"

#include <utility>

namespace quillbox::host::detail {

// Delivers host scripts to the document they are meant for. eval_script_on_ui() brings a call to
// the UI thread, where run_or_hold() drops, holds or evaluates it, and page_committed() releases
// what was held. The mutex guards only the alive flag and the URL; the held queue and the
// committed flag have no lock and belong to the UI thread.
bool WebViewCore::is_alive() const {
  std::lock_guard lock(m_mutex);
  return m_alive;
}

std::optional<std::string> WebViewCore::url() const {
  std::lock_guard lock(m_mutex);
  if (!m_alive) return std::nullopt;
  return m_url;
}

void WebViewCore::set_alive(bool alive) {
  std::lock_guard lock(m_mutex);
  m_alive = alive;
}

void WebViewCore::set_url(std::string url) {
  std::lock_guard lock(m_mutex);
  m_url = std::move(url);
}

void WebViewCore::run_or_hold(std::uint64_t document, std::string script) {
  if (!has_view()) return;
  if (document != any_document && document != this->document()) return;
  if (!m_committed) {
    m_held.push_back(Held{document, std::move(script)});
    return;
  }
  if (document == any_document) {
    evaluate(script);
  } else {
    evaluate_for_document(document, script);
  }
}

void WebViewCore::page_committed() {
  if (m_committed) return;
  m_committed = true;
  // The queue is emptied first, so a script that reaches drop_held_scripts() while being evaluated
  // cannot disturb this loop.
  const auto held = std::exchange(m_held, {});
  for (const auto& entry : held) {
    // A script for the empty document that the first commit replaced never runs.
    if (entry.document == any_document) {
      evaluate(entry.script);
    } else if (entry.document == document()) {
      // If the number has moved from 1 to 2 since, an entry for 1 is dropped here.
      evaluate_for_document(entry.document, entry.script);
    }
  }
}

void WebViewCore::drop_held_scripts() { m_held.clear(); }

result<void> eval_script_on_ui(const std::shared_ptr<WebViewCore>& core, std::uint64_t document, std::string script) {
  if (!core->is_alive()) return fail("the webview is gone");
  if (core->loop->on_ui_thread()) {
    core->run_or_hold(document, std::move(script));
    return {};
  }
  // Not checked here: the document may end between now and the delivery.
  return core->loop->post([weak = std::weak_ptr<WebViewCore>(core), document, script = std::move(script)]() mutable {
    // The weak pointer keeps a queued script from prolonging the view's life, so a successful post
    // does not promise that the script runs.
    if (auto state = weak.lock()) state->run_or_hold(document, std::move(script));
  });
}

}  // namespace quillbox::host::detail
