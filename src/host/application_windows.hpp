// SPDX-License-Identifier: MIT
#pragma once
// The window system of the running application: its window table and the system's screens.

#include "host/application.hpp"
#include "host/window_system.hpp"

namespace quillbox::host {

// `application` must outlive it (it lives until the process ends). Thread: UI.
class ApplicationWindows final : public WindowSystem {
 public:
  explicit ApplicationWindows(Application& application) : m_application(application) {}

  std::vector<std::string> window_labels() const override { return m_application.live_window_labels(); }
  WindowView* find_window(std::string_view label) override { return m_application.live_window(label); }
  std::vector<MonitorInfo> monitors() const override { return host::monitors(); }
  std::optional<MonitorInfo> primary_monitor() const override { return host::primary_monitor(); }
  result<PhysicalPosition> cursor_position() const override { return host::cursor_position(); }

 private:
  Application& m_application;
};

}  // namespace quillbox::host
