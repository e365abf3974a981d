// SPDX-License-Identifier: MIT
#pragma once
// The "webview" service: the page's web views, where they sit in their windows, and the
// developer-tools toggle (developer tools are off in this program, so it does nothing).

#include <memory>
#include <string_view>

#include "bridge/service.hpp"
#include "app/services/command_reply.hpp"
#include "host/window_system.hpp"

namespace quillbox::app::services {

inline constexpr std::string_view webview_service_name = "webview";

class WebViewService final : public bridge::Service, public std::enable_shared_from_this<WebViewService> {
 public:
  // Each window holds one web view with the window's label that fills its client area, less
  // a menu bar where the bar is part of it; a web view counts when the calling web view's
  // port knows it. Create with std::make_shared.
  WebViewService(std::shared_ptr<host::WindowSystem> windows, UiPoster post_to_ui);
  std::string_view name() const override { return webview_service_name; }
  // get_all_webviews answers [{"label", "windowLabel"}]; webview_position and webview_size
  // take an optional "label" (the caller when absent) and answer physical pixels relative to
  // the window's client area, or fail with "webview not found"; internal_toggle_devtools
  // answers null. Thread: UI.
  bool handle(bridge::CommandInvocation& invocation) override;

 private:
  JsonResult run(const bridge::CommandInvocation& invocation);

  std::shared_ptr<host::WindowSystem> m_windows;
  UiPoster m_post;
};

}  // namespace quillbox::app::services
