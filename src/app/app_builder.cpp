// SPDX-License-Identifier: MIT
#include "app/app_builder.hpp"

#include <utility>

#include "app/updater_settings.hpp"

namespace quillbox::app {

// Gathers services and a setup hook around a newly generated invoke key, then runs the service
// initialisers one after another against a finished context. The first failure is paired with its
// service's name, and JSON quoting keeps quotes and line breaks in either text escaped.
std::string ServiceInitError::debug_form() const {
  return "ServiceInitialization(" + nlohmann::json(service).dump() + ", " + nlohmann::json(cause).dump() + ")";
}

result<AppBuilder> AppBuilder::create() {
  auto key = bridge::InvokeKey::generate();
  if (!key) return unexpected(std::move(key).error());
  return AppBuilder(std::move(*key));
}

AppBuilder& AppBuilder::add_service(ServiceEntry service) {
  m_services.push_back(std::move(service));
  return *this;
}

AppBuilder& AppBuilder::set_setup_hook(SetupHook hook) {
  m_setup = std::move(hook);
  return *this;
}

result<void, ServiceInitError> AppBuilder::initialise_services(const AppContext& context) const {
  for (const auto& service : m_services) {
    const auto& settings = context.config.service_settings;
    const auto found = settings.find(service.name);
    // Points into the context's own map, so it must not be kept beyond the life of `context`.
    const nlohmann::json* entry = found == settings.end() ? nullptr : &found->second;
    if (auto done = service.initialise(context, entry); !done) {
      // Services earlier in the list have already run and are not undone here; later ones are not
      // started.
      return unexpected(ServiceInitError{service.name, done.error().text});
    }
  }
  return {};
}

ServiceEntry updater_service() {
  return {"updater", [](const AppContext&, const nlohmann::json* settings) -> result<void> {
            // A missing entry reads like an empty one, so it fails for the missing public key.
            const nlohmann::json value = settings ? *settings : nlohmann::json(nullptr);
            // Only success or failure counts here: the parsed settings are dropped, and
            // make_app_updater_host reads the same entry again.
            auto read = read_updater_settings(value);
            if (!read) return unexpected(std::move(read).error());
            return {};
          }};
}

ServiceEntry opener_service() {
  return {"opener", [](const AppContext&, const nlohmann::json*) -> result<void> { return {}; }};
}

}  // namespace quillbox::app
