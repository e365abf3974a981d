// SPDX-License-Identifier: MIT
#include "app/services/window_service.hpp"

#include <array>
#include <utility>

#include "app/services/monitor_choice.hpp"

namespace quillbox::app::services {
namespace {

using bridge::argument;
using bridge::CommandInvocation;

nlohmann::json position_json(host::PhysicalPosition position) { return {{"x", position.x}, {"y", position.y}}; }
nlohmann::json size_json(host::PhysicalSize size) { return {{"width", size.width}, {"height", size.height}}; }
nlohmann::json optional_monitor_json(const std::optional<host::MonitorInfo>& monitor) {
  return monitor ? monitor_json(*monitor) : nlohmann::json(nullptr);
}

// Commands that need no window.
constexpr std::array<std::string_view, 7> global_commands = {
    "get_all_windows", "available_monitors", "primary_monitor", "monitor_from_point",
    "cursor_position", "activity_name",      "scene_identifier"};
// Commands of one window.
constexpr std::array<std::string_view, 23> window_commands = {
    "title",          "scale_factor",    "inner_position",
    "outer_position", "inner_size",      "outer_size",
    "is_fullscreen",  "is_minimized",    "is_maximized",
    "is_focused",     "is_decorated",    "is_resizable",
    "is_maximizable", "is_minimizable",  "is_closable",
    "is_visible",     "is_enabled",      "is_always_on_top",
    "theme",          "current_monitor", "internal_toggle_maximize",
    "start_dragging", "destroy"};

// The array length is a template parameter so that both lists, which differ in size, can share
// this scan.
template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view name) {
  for (std::string_view entry : list) {
    if (entry == name) return true;
  }
  return false;
}

}  // namespace

nlohmann::json monitor_json(const host::MonitorInfo& monitor) {
  return {{"name", monitor.name ? nlohmann::json(*monitor.name) : nlohmann::json(nullptr)},
          {"position", position_json(monitor.bounds.position)},
          {"size", size_json(monitor.bounds.size)},
          {"workArea",
           {{"position", position_json(monitor.work_area.position)}, {"size", size_json(monitor.work_area.size)}}},
          {"scaleFactor", monitor.scale_factor}};
}

WindowService::WindowService(std::shared_ptr<host::WindowSystem> windows, UiPoster post_to_ui)
    : m_windows(std::move(windows)), m_post(std::move(post_to_ui)) {}

bool WindowService::handle(CommandInvocation& invocation) {
  const std::string& command = invocation.command();
  // Names outside both lists are turned away before anything is posted. The end of run relies on
  // this, so a name added to a list also needs its own branch there.
  if (!contains(global_commands, command) && !contains(window_commands, command)) return false;
  // The captured shared_ptr keeps the service alive until the task has run, and the invocation is
  // copied because the reference may be gone by then. A service not owned by a shared_ptr would
  // make shared_from_this throw.
  auto posted = m_post([self = shared_from_this(), invocation] { answer(invocation, self->run(invocation)); });
  // A refused post is answered here with its reason; the command still counts as handled.
  if (!posted) invocation.reject(posted.error().text);
  return true;
}

JsonResult WindowService::run(const CommandInvocation& invocation) {
  const std::string& command = invocation.command();
  if (command == "get_all_windows") return m_windows->window_labels();
  if (command == "available_monitors") {
    nlohmann::json list = nlohmann::json::array();
    for (const host::MonitorInfo& monitor : m_windows->monitors()) list.push_back(monitor_json(monitor));
    return list;
  }
  if (command == "primary_monitor") return optional_monitor_json(m_windows->primary_monitor());
  if (command == "monitor_from_point") {
    auto x = argument<double>(invocation, "x");
    if (!x) return unexpected(x.error());
    auto y = argument<double>(invocation, "y");
    if (!y) return unexpected(y.error());
    return optional_monitor_json(monitor_containing(m_windows->monitors(), *x, *y));
  }
  if (command == "cursor_position") {
    auto position = m_windows->cursor_position();
    if (!position) return unexpected(position.error());
    return position_json(*position);
  }
  // Mobile-only notions: a desktop window has neither.
  if (command == "activity_name" || command == "scene_identifier") return nullptr;

  auto label = argument<std::optional<std::string>>(invocation, "label");
  if (!label) return unexpected(label.error());
  const std::string window_label = label->value_or(invocation.webview().window_label());
  host::WindowView* window = m_windows->find_window(window_label);
  if (!window) return fail("window not found");

  if (command == "title") return window->title();
  if (command == "scale_factor") return window->scale_factor();
  if (command == "inner_position") return position_json(window->inner_position());
  if (command == "outer_position") return position_json(window->outer_position());
  if (command == "inner_size") return size_json(window->inner_size());
  if (command == "outer_size") return size_json(window->outer_size());
  if (command == "theme") return window->theme() == host::Theme::dark ? "dark" : "light";
  if (command == "current_monitor") {
    return optional_monitor_json(
        monitor_of_window(m_windows->monitors(), host::PhysicalRect{window->outer_position(), window->outer_size()}));
  }
  if (command == "internal_toggle_maximize") {
    if (window->flags().resizable) window->toggle_maximize();
    return nullptr;
  }
  if (command == "destroy") {
    // The page's close handler let its own window go; no page may end another window.
    if (window_label != invocation.webview().window_label()) return fail("a page may destroy only its own window");
    window->destroy();
    return nullptr;
  }
  if (command == "start_dragging") {
    auto started = window->start_dragging();
    if (!started) return unexpected(started.error());
    return nullptr;
  }
  const host::WindowFlags flags = window->flags();
  if (command == "is_fullscreen") return flags.fullscreen;
  if (command == "is_minimized") return flags.minimized;
  if (command == "is_maximized") return flags.maximized;
  if (command == "is_focused") return flags.focused;
  if (command == "is_decorated") return flags.decorated;
  if (command == "is_resizable") return flags.resizable;
  if (command == "is_maximizable") return flags.maximizable;
  if (command == "is_minimizable") return flags.minimizable;
  if (command == "is_closable") return flags.closable;
  if (command == "is_visible") return flags.visible;
  if (command == "is_enabled") return flags.enabled;
  return flags.always_on_top;  // is_always_on_top, the last one in window_commands
}

}  // namespace quillbox::app::services
