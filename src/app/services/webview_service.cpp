// SPDX-License-Identifier: MIT
#include "app/services/webview_service.hpp"

#include <utility>

namespace quillbox::app::services {

using bridge::argument;
using bridge::CommandInvocation;

// Answers page commands about web views and their bounds. handle decides at once whether the
// command belongs here, then posts the work; run does the lookups there, going from web view label
// through the port to the window that holds it.
WebViewService::WebViewService(std::shared_ptr<host::WindowSystem> windows, UiPoster post_to_ui)
    : m_windows(std::move(windows)), m_post(std::move(post_to_ui)) {}

bool WebViewService::handle(CommandInvocation& invocation) {
  const std::string& command = invocation.command();
  if (command == "internal_toggle_devtools") {
    // Developer tools are switched off for every web view of this program.
    invocation.resolve(nullptr);
    return true;
  }
  // Decided before posting because the caller needs the result now. run relies on this list:
  // whatever is not one of the first two is treated as a size request.
  if (command != "get_all_webviews" && command != "webview_position" && command != "webview_size") return false;
  // The posted work holds the service and its own copy of the invocation, since handle returns
  // first. shared_from_this requires that a shared_ptr owns the service.
  auto posted = m_post([self = shared_from_this(), invocation] { answer(invocation, self->run(invocation)); });
  // Work that was not posted cannot answer, so the command is settled here.
  if (!posted) invocation.reject(posted.error().text);
  return true;
}

JsonResult WebViewService::run(const CommandInvocation& invocation) {
  const auto& port = invocation.webview().port();
  const std::string& command = invocation.command();
  if (command == "get_all_webviews") {
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& label : m_windows->window_labels()) {
      // Windows whose label names no web view are skipped; without a port the list is empty.
      if (!port || !port->exists(label)) continue;
      list.push_back({{"label", label}, {"windowLabel", port->window_label(label).value_or(label)}});
    }
    return list;
  }
  auto label = argument<std::optional<std::string>>(invocation, "label");
  if (!label) return unexpected(label.error());
  // Without a label the question is about the calling web view.
  const std::string webview_label = label->value_or(invocation.webview().label());
  if (!port || !port->exists(webview_label)) return fail("webview not found");
  host::WindowView* window = m_windows->find_window(port->window_label(webview_label).value_or(webview_label));
  if (!window) return fail("webview not found");
  const host::PhysicalRect bounds = window->webview_bounds();
  if (command == "webview_position") return nlohmann::json{{"x", bounds.position.x}, {"y", bounds.position.y}};
  return nlohmann::json{{"width", bounds.size.width}, {"height", bounds.size.height}};
}

}  // namespace quillbox::app::services
