// SPDX-License-Identifier: MIT
#include "app/app_updater_host.hpp"

#include <utility>

#include "app/installer_kind.hpp"
#include "app/updater_settings.hpp"
#include "host/process.hpp"

namespace quillbox::app {
namespace {

// Translates the program's own settings and identity into the parts from which the update client's
// host is made. The "updater" entry is read and checked first, so a failure returns before any
// part is filled. Enum values are mapped case by case, which keeps the two sides' types
// independent, and the lifecycle actions are passed as callbacks that reach the running
// application.
update::BundleType to_bundle_type(std::optional<InstallerKind> kind) {
  if (!kind) return update::BundleType::none;
  switch (*kind) {
    case InstallerKind::deb: return update::BundleType::deb;
    case InstallerKind::rpm: return update::BundleType::rpm;
    case InstallerKind::appimage: return update::BundleType::appimage;
    case InstallerKind::msi: return update::BundleType::msi;
    case InstallerKind::nsis: return update::BundleType::nsis;
  }
  return update::BundleType::none;
}

// Two enums share this name: the unqualified one belongs to quillbox::app, the other to the update
// client. A value outside the listed cases falls back to passive.
update::WindowsInstallMode to_install_mode(WindowsInstallMode mode) {
  switch (mode) {
    case WindowsInstallMode::basic_ui: return update::WindowsInstallMode::basic_ui;
    case WindowsInstallMode::quiet: return update::WindowsInstallMode::quiet;
    case WindowsInstallMode::passive: return update::WindowsInstallMode::passive;
  }
  return update::WindowsInstallMode::passive;
}

}  // namespace

result<std::shared_ptr<update::UpdaterHost>> make_app_updater_host(const AppHandle& app) {
  const AppContext& context = app.context();
  const auto entry = context.config.service_settings.find("updater");
  const nlohmann::json value = entry != context.config.service_settings.end() ? entry->second : nlohmann::json::object();
  auto settings = read_updater_settings(value);
  if (!settings) return unexpected(std::move(settings).error());

  update::UpdaterHostParts parts;
  parts.config.endpoints = settings->endpoints;
  parts.config.pubkey = settings->pubkey;
  parts.config.install_mode = to_install_mode(settings->install_mode());
  // Without a Windows section the installer arguments keep their default.
  if (settings->windows) parts.config.installer_args = settings->windows->installer_args;
  parts.config.dangerous_insecure_transport = settings->dangerous_insecure_transport_protocol;
  parts.config.dangerous_accept_invalid_certs = settings->dangerous_accept_invalid_certs;
  parts.config.dangerous_accept_invalid_hostnames = settings->dangerous_accept_invalid_hostnames;
  parts.version = context.product.version;
  parts.product_name = context.product.name;
  parts.bundle_type = to_bundle_type(installer_kind());
  parts.process_arguments = host::process_arguments();
  // The path is looked up whenever the callback is called, unlike the process arguments, which are
  // captured once above.
  parts.executable_path = [] { return host::current_executable(); };
  // The callbacks capture this pointer and not `app`, since that handle may be gone when they run;
  // the application itself outlives every handle.
  host::Application* application = &app.host();
  parts.exit_cleanup = [application] { application->exit_cleanup(); };
  parts.restart = [application] { application->restart(); };
  return update::make_updater_host(std::move(parts));
}

}  // namespace quillbox::app
