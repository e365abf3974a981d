// SPDX-License-Identifier: MIT
#pragma once
// What run() assembles before the application is built: the invoke key, the services in
// registration order and the start-up hook.

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_context.hpp"
#include "app/app_handle.hpp"
#include "bridge/command/invoke_key.hpp"
#include "base/result.hpp"

namespace quillbox::app {

// One service given to the builder. `initialise` receives the service's entry of the service
// settings (null when there is none) when the application is built; its failure ends the start.
struct ServiceEntry {
  std::string name;
  std::function<result<void>(const AppContext& context, const nlohmann::json* settings)> initialise;
};

// A service whose initialisation failed: carries the service's name and the cause.
struct ServiceInitError {
  std::string service;
  std::string cause;

  // The diagnostic form written after the run-failure message.
  std::string debug_form() const;
};

using SetupHook = std::function<result<void>(AppHandle& app)>;

class AppBuilder {
 public:
  // Generates the per-process invoke key. Fails when no random bytes are available.
  static result<AppBuilder> create();

  AppBuilder& add_service(ServiceEntry service);
  AppBuilder& set_setup_hook(SetupHook hook);

  const bridge::InvokeKey& invoke_key() const noexcept { return m_invoke_key; }
  const std::vector<ServiceEntry>& services() const noexcept { return m_services; }
  // Moves the hook out, so that it can run at most once; empty afterwards.
  SetupHook take_setup_hook() { return std::exchange(m_setup, nullptr); }

  // Initialises the services in registration order with their settings from `context`;
  // stops at the first failure.
  result<void, ServiceInitError> initialise_services(const AppContext& context) const;

 private:
  explicit AppBuilder(bridge::InvokeKey key) : m_invoke_key(std::move(key)) {}

  bridge::InvokeKey m_invoke_key;
  std::vector<ServiceEntry> m_services;
  SetupHook m_setup;
};

// The program's own services, in the order run() registers them.
// "updater": reads its UpdaterSettings from the "updater" service settings when initialised.
ServiceEntry updater_service();
// "opener": opens links clicked in the page with the user's default program; no settings.
ServiceEntry opener_service();

}  // namespace quillbox::app
