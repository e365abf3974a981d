// SPDX-License-Identifier: MIT
#pragma once
// Joins the bridge and the window host: the web view of a window gets the bridge's scripts,
// scheme handler and message handler, and the window's events reach the page.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_handle.hpp"
#include "app/window_settings.hpp"
#include "base/result.hpp"
#include "bridge/command/dispatcher.hpp"
#include "bridge/event/event_service.hpp"
#include "host/load_supervisor.hpp"
#include "host/window_host.hpp"

namespace quillbox::app {

// What a program built on this one adds to every web view: test programs add their own
// commands, shorten the waits, look into documents and play a page that got hold of a secret.
// The shipped program adds nothing.
struct WebViewExtras {
  // Answered before the program's own handler, in this order.
  std::vector<bridge::OwnCommandHandler> own_commands;
  // How failed loads are retried and crashed pages reloaded (the application's address is
  // always the frontend's).
  std::optional<host::LoadSupervisorOptions> recovery;
  // Installed before the bridge's scripts.
  std::vector<std::string> early_page_scripts;
  // Installed after the program's own scripts.
  std::vector<std::string> page_scripts;
  // Called once, when the first web view has built the bridge's process-wide parts, with the
  // event service that reaches every page (test programs emit host events through it).
  std::function<void(const std::shared_ptr<bridge::EventService>&)> events_built;
};

// Joins the bridge and the window host for the life of the program: holds the bridge's
// process-wide parts (built by the first web view) and the web views by label. Thread: UI.
class WebViewWiring {
 public:
  explicit WebViewWiring(WebViewExtras extras = {});
  WebViewWiring(const WebViewWiring&) = delete;
  WebViewWiring& operator=(const WebViewWiring&) = delete;
  ~WebViewWiring();

  // Creates the web view that fills `window` from `settings`, with the bridge bound to it, and
  // forwards the window's events to the page as "shell://" events. The first call builds the
  // bridge's process-wide parts. Fails with the data folder's system error or the web view's
  // failure. Thread: UI.
  result<void> create_web_view(const AppHandle& app, std::string_view invoke_key, host::WindowHost& window,
                               const WindowSettings& settings);

 private:
  struct Parts;
  result<void> build_parts(const AppHandle& app, std::string_view invoke_key);

  WebViewExtras m_extras;
  std::unique_ptr<Parts> m_parts;
};

}  // namespace quillbox::app
