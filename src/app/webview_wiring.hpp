// SPDX-License-Identifier: MIT
#pragma once
// Joins the bridge and the window host: the web view of a window gets the bridge's scripts,
// scheme handler and message handler, and the window's events reach the page.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "app/window_settings.hpp"
#include "base/result.hpp"
#include "bridge/command/dispatcher.hpp"
#include "bridge/event/event_service.hpp"
#include "bridge/service_registry.hpp"
#include "host/load_supervisor.hpp"
#include "host/window_host.hpp"

namespace quillbox::app {

// The bridge's process-wide parts. Thread: UI for creation; the members are thread-safe.
struct BridgeParts {
  std::shared_ptr<bridge::WebViewPort> port;
  std::shared_ptr<bridge::ServiceRegistry> services;
  std::shared_ptr<bridge::EventService> events;
  std::shared_ptr<bridge::ChannelDataQueue> channel_queue;
  std::shared_ptr<bridge::Dispatcher> dispatcher;
};

// Own commands answered before the program's own handler; for programs built on this one
// (test programs add their commands here). Thread: main, before run().
void add_own_command_handler(bridge::OwnCommandHandler handler);

// How failed loads are retried and crashed pages reloaded (the application's address is always
// the frontend's), and page scripts installed after the program's own (or, early, before the
// bridge's); for programs built on this one (test programs shorten the waits, look into
// documents and play a page that got hold of a secret). Thread: main, before run().
void set_recovery_options(host::LoadSupervisorOptions options);
void add_page_script(std::string source);
void add_early_page_script(std::string source);

// Creates the web view that fills `window` from `settings`, with the bridge bound to it, and
// forwards the window's events to the page as "shell://" events. The first call builds the
// bridge's process-wide parts. Fails with the data folder's system error or the web view's
// failure. Thread: UI.
result<void> create_web_view(const AppHandle& app, std::string_view invoke_key, host::WindowHost& window,
                             const WindowSettings& settings);

// The parts built by the first create_web_view; empty before. For programs built on this one
// (test and bench programs emit host events through them). Thread: UI.
const BridgeParts* bridge_parts();

}  // namespace quillbox::app
