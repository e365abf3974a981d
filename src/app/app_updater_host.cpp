// SPDX-License-Identifier: MIT
#include "app/app_updater_host.hpp"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <utility>

#include "app/installer_kind.hpp"
#include "app/updater_settings.hpp"
#include "host/process.hpp"
#include "update/installer.hpp"

namespace quillbox::app {
namespace {

// How long a worker waits for the UI thread's answer; the UI thread answers between two events.
constexpr std::chrono::seconds ui_answer_bound{10};

// The UI thread's answer to "would a close request be held now". One that does not come in time
// counts as held: waiting for the window to close never loses the user's work.
bool ask_ui_thread(host::Application& application) {
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> future = answer->get_future();
  const bool posted =
      application.post([&application, answer] { answer->set_value(application.close_would_be_held()); }).has_value();
  // A loop that has ended has no window left to hold anything.
  if (!posted) return false;
  if (future.wait_for(ui_answer_bound) != std::future_status::ready) return true;
  return future.get();
}

}  // namespace

result<std::shared_ptr<update::UpdaterHost>> make_app_updater_host(const AppHandle& app) {
  const AppContext& context = app.context();
  const auto entry = context.config.service_settings.find("updater");
  const nlohmann::json value =
      entry != context.config.service_settings.end() ? entry->second : nlohmann::json::object();
  auto settings = read_updater_settings(value);
  if (!settings) return unexpected(std::move(settings).error());

  update::UpdaterHostParts parts;
  parts.config.endpoints = settings->endpoints;
  parts.config.pubkey = settings->pubkey;
  parts.config.install_mode = settings->install_mode();
  if (settings->windows) parts.config.installer_args = settings->windows->installer_args;
  parts.config.dangerous_insecure_transport = settings->dangerous_insecure_transport_protocol;
  parts.config.dangerous_accept_invalid_certs = settings->dangerous_accept_invalid_certs;
  parts.config.dangerous_accept_invalid_hostnames = settings->dangerous_accept_invalid_hostnames;
  parts.version = context.product.version;
  parts.product_name = context.product.name;
  parts.bundle_type = installer_kind();
  parts.process_arguments = host::process_arguments();
  parts.executable_path = [] { return host::current_executable(); };
  host::Application* application = &app.host();
  parts.exit_cleanup = [application] { application->exit_cleanup(); };
  parts.restart = [application] { application->restart(); };
  parts.installs_packages = update::hands_over_installers();
  parts.close_would_be_held = [application] { return ask_ui_thread(*application); };
  parts.hand_off_when_closed = [application](std::function<void()> hand_off) {
    // The hand-off is in place before the page is asked, so a page that lets the window close at
    // once ends the program through it. When the loop has ended already, the process is ending
    // without the installer; it is offered again at the next start.
    (void)application->post([application, hand_off = std::move(hand_off)]() mutable {
      application->hand_off_at_exit(std::move(hand_off));
      application->request_close_all();
    });
  };
  return update::make_updater_host(std::move(parts));
}

}  // namespace quillbox::app
