// SPDX-License-Identifier: MIT
#pragma once
// The "window" service: what the page may read of its windows and monitors, the maximize
// toggle, and the move drag that the drag-region script asks for.

#include <memory>
#include <string_view>

#include "bridge/service.hpp"
#include "app/services/command_reply.hpp"
#include "host/monitor_info.hpp"
#include "host/window_system.hpp"

namespace quillbox::app::services {

inline constexpr std::string_view window_service_name = "window";

class WindowService final : public bridge::Service, public std::enable_shared_from_this<WindowService> {
 public:
  // Create with std::make_shared. `windows` is used on the UI thread only, inside tasks run by
  // `post_to_ui`.
  WindowService(std::shared_ptr<host::WindowSystem> windows, UiPoster post_to_ui);
  std::string_view name() const override { return window_service_name; }
  // Posts the command to the UI thread and answers from there. Window commands take an
  // optional "label" (the calling web view's window when absent) and fail with
  // "window not found" for a label without a live window. Thread: UI.
  bool handle(bridge::CommandInvocation& invocation) override;

 private:
  JsonResult run(const bridge::CommandInvocation& invocation);

  std::shared_ptr<host::WindowSystem> m_windows;
  UiPoster m_post;
};

// {"name", "position": {"x", "y"}, "size": {"width", "height"}, "workArea": {...}, "scaleFactor"}.
nlohmann::json monitor_json(const host::MonitorInfo& monitor);

}  // namespace quillbox::app::services
