// SPDX-License-Identifier: MIT
#pragma once
// The real dispatcher with the program's real permission grant, for tests of the built-in
// services: commands go through the access check and the argument layer as the page's would.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "../../bridge/fake_webview.hpp"
#include "app/permission_catalogue.hpp"
#include "app/permission_grant.hpp"
#include "bridge/command/dispatcher.hpp"

namespace quillbox::app::services::testing {

// Sends service commands through a dispatcher built with the program's resolved permission grant
// and hands the answer back as plain JSON. A test makes one harness, adds its services and then
// uses `call`, which builds a request for a named fake web view, dispatches it and blocks until
// the responder has run. The dispatcher, the harness and the test share the service registry and
// the web views, so services added after construction can still be reached. The invocation key and
// page address below go both into the dispatcher's options and into each request, so the two sides
// agree.
inline constexpr std::string_view key = "0123456789abcdefghij";
inline constexpr std::string_view app_url = "https://app.example.com/";

// Resolves the main window's capability against the permission catalogue, so a command missing
// from that capability is refused in tests too. A grant that cannot be resolved throws, which
// stops the harness from being built at all.
inline std::shared_ptr<const bridge::ResolvedGrant> program_grant() {
  auto grant = app::resolve_grant(app::build_permission_catalogue(), {app::main_window_capability()});
  if (!grant) throw std::runtime_error(grant.error().text);
  return std::make_shared<const bridge::ResolvedGrant>(std::move(*grant));
}

// One reply, waited for: services may answer from another thread.
struct Reply {
  bool ok = false;
  nlohmann::json value;  // the success value, or the failure value
  // A string value is returned bare, so tests can compare it with plain text; anything else is
  // dumped as JSON, so a null value reads `null`.
  std::string error() const { return value.is_string() ? value.get<std::string>() : value.dump(); }
};

class ServiceHarness {
 public:
  ServiceHarness() {
    views->add("main", "main", std::string(app_url));
    views->add("other", "other", std::string(app_url));
    auto parsed = base::Url::parse(app_url);
    if (!parsed) throw std::runtime_error(parsed.error().text);
    // The URL exists only once parsing has succeeded in the constructor body, hence the optional;
    // after construction it is always set.
    m_app_url.emplace(*parsed);
    dispatcher = std::make_unique<bridge::Dispatcher>(bridge::DispatcherOptions{
        .invoke_key = std::string(key),
        .origin_rules = bridge::OriginRules{.app_url = *m_app_url, .custom_schemes = {}, .form = bridge::platform_form},
        .grant = program_grant(),
        .has_app_manifest = false,
        .handle_command = {},
        .services = registry,
        .channel_queue = std::make_shared<bridge::ChannelDataQueue>(),
    });
  }

  void add(std::shared_ptr<bridge::Service> service) { registry->add(std::move(service)); }

  // Sends "plugin:<service>|<command>" from the `main` web view and waits for the answer.
  Reply call(const std::string& command, nlohmann::json payload = nlohmann::json::object(),
             const std::string& webview = "main") const {
    bridge::CommandRequest request;
    request.command = command;
    request.callback = 1;
    request.error = 2;
    request.origin = m_app_url;
    request.body = std::move(payload);
    request.invoke_key = std::string(key);
    // Shared with the responder rather than kept on the stack: after a timeout `call` returns, and
    // a late answer must still find a live mutex and slot to write to.
    auto state = std::make_shared<State>();
    dispatcher->dispatch_command(bridge::WebViewRef(views, webview), std::move(request),
                                 bridge::CommandResponder([state](bridge::CommandResponse response) {
                                   std::lock_guard lock(state->mutex);
                                   state->response.emplace(std::move(response));
                                   state->ready.notify_all();
                                 }));
    std::unique_lock lock(state->mutex);
    // The predicate covers a reply that arrived before the wait began, as happens when a service
    // answers on this same thread. After 20 seconds the test is marked failed and an empty, not-ok
    // reply is returned, so the caller carries on.
    if (!state->ready.wait_for(lock, std::chrono::seconds(20), [&] { return state->response.has_value(); })) {
      ADD_FAILURE() << command << ": no reply";
      return {};
    }
    const bridge::CommandResponse& response = *state->response;
    if (response.is_failure()) return {false, response.failure_value()};
    // Raw bytes become a JSON binary value, while other successes are parsed from their JSON text.
    if (response.kind() == bridge::CommandResponse::Kind::raw) {
      return {true, nlohmann::json::binary(std::vector<std::uint8_t>(response.bytes()))};
    }
    return {true, nlohmann::json::parse(response.json())};
  }

  std::shared_ptr<bridge::testing::FakeWebViews> views = std::make_shared<bridge::testing::FakeWebViews>();
  std::shared_ptr<bridge::ServiceRegistry> registry = std::make_shared<bridge::ServiceRegistry>();
  std::unique_ptr<bridge::Dispatcher> dispatcher;

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<bridge::CommandResponse> response;
  };
  std::optional<base::Url> m_app_url;
};

// Builds the text expected when an argument is rejected: key `label`, command `title` and cause
// `c` give "invalid args `label` for command `title`: c".
inline std::string invalid_args(std::string_view key_name, std::string_view command, std::string_view cause) {
  return "invalid args `" + std::string(key_name) + "` for command `" + std::string(command) +
         "`: " + std::string(cause);
}

}  // namespace quillbox::app::services::testing
