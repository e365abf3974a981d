// SPDX-License-Identifier: MIT
#pragma once
// A dispatcher wired to fake web views and a service that answers every command it is given,
// for tests of routing and the access check.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/command/dispatcher.hpp"
#include "fake_webview.hpp"

namespace quillbox::bridge::testing {

// Builds a real Dispatcher around fake web views and echo services, so a test can send one command
// and look at the answer. Harness registers three web views and the named services, then hands the
// grant, own-command handler and key to the dispatcher. Its call() fills in a CommandRequest,
// dispatches it and returns what the responder received by then. The grant helpers build entries
// for a ResolvedGrant, and failure_text turns a reply into text to compare. This key goes to the
// dispatcher and, by default, into each call, so the two match unless a test overrides it.
inline constexpr std::string_view test_key = "0123456789abcdefghij";
inline constexpr std::string_view app_url = "https://app.example.com";

// Answers every command with { service, command } unless the command is "unknown".
class EchoService final : public Service {
 public:
  explicit EchoService(std::string name) : m_name(std::move(name)) {}
  std::string_view name() const override { return m_name; }
  bool handle(CommandInvocation& invocation) override {
    // Returning false without resolving lets a test see the dispatcher's own not-found answer.
    if (invocation.command() == "unknown") return false;
    invocation.resolve({{"service", m_name}, {"command", invocation.command()}});
    return true;
  }

 private:
  std::string m_name;
};

// Throws on text that does not parse, so a mistyped test URL stops the test at once.
inline base::Url url(std::string_view text) {
  auto parsed = base::Url::parse(text);
  if (!parsed) throw std::runtime_error("bad test URL " + std::string(text) + ": " + parsed.error().text);
  return std::move(*parsed);
}

struct Harness {
  std::shared_ptr<FakeWebViews> views = std::make_shared<FakeWebViews>();
  std::shared_ptr<ServiceRegistry> services = std::make_shared<ServiceRegistry>();
  std::shared_ptr<Dispatcher> dispatcher;

  explicit Harness(ResolvedGrant grant, OwnCommandHandler own = {}, bool has_app_manifest = false,
                   const std::vector<std::string>& service_names = {}) {
    views->add("main", "main");
    views->add("other", "other");
    // The web view's label comes first and its window second, so a pattern such as side-* can
    // match the web view while its window is other.
    views->add("side-panel", "other");
    // The dispatcher shares this registry, so tests may also add services after construction.
    for (const auto& name : service_names) services->add(std::make_shared<EchoService>(name));
    dispatcher = std::make_shared<Dispatcher>(DispatcherOptions{
        .invoke_key = std::string(test_key),
        .origin_rules = OriginRules{.app_url = url(app_url), .custom_schemes = {}, .form = platform_form},
        .grant = std::make_shared<const ResolvedGrant>(std::move(grant)),
        .has_app_manifest = has_app_manifest,
        .handle_command = std::move(own),
        .services = services,
        .channel_queue = nullptr,
    });
  }

  struct Call {
    std::string command;
    std::string origin = std::string(app_url);
    std::string webview = "main";
    RequestBody body = nlohmann::json::object();
    std::string key = std::string(test_key);
    base::HttpHeaders headers = {};
  };

  // The reply, or nothing when the request was left unanswered.
  std::optional<CommandResponse> call(Call c) const {
    CommandRequest request;
    request.command = std::move(c.command);
    request.callback = 1;
    request.error = 2;
    request.origin = url(c.origin);
    request.body = std::move(c.body);
    request.headers = std::move(c.headers);
    request.invoke_key = std::move(c.key);
    // Held by shared pointer because the responder may outlive this call; an answer that comes
    // later is stored but not returned.
    auto reply = std::make_shared<std::optional<CommandResponse>>();
    dispatcher->dispatch_command(WebViewRef(views, c.webview), std::move(request),
                                 CommandResponder([reply](CommandResponse r) { *reply = std::move(r); }));
    return *reply;
  }
};

// The last field, left empty in both helpers, is the scope number, so these grants carry no scope.
inline CommandGrant local_grant(std::vector<std::string> windows, std::vector<std::string> webviews = {}) {
  return CommandGrant{GrantContext{GrantContext::Kind::local, ""}, std::move(windows), std::move(webviews),
                      std::nullopt};
}
inline CommandGrant remote_grant(std::string pattern, std::vector<std::string> windows) {
  return CommandGrant{
      GrantContext{GrantContext::Kind::remote, std::move(pattern)}, std::move(windows), {}, std::nullopt};
}

inline std::string failure_text(const std::optional<CommandResponse>& reply) {
  if (!reply) return "<no reply>";
  if (!reply->is_failure())
    return "<success " + (reply->kind() == CommandResponse::Kind::json ? reply->json() : "raw") + ">";
  // A failure that is not a string is compared as its JSON text.
  return reply->failure_value().is_string() ? reply->failure_value().get<std::string>() : reply->failure_value().dump();
}

}  // namespace quillbox::bridge::testing
