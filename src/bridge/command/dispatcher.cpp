// SPDX-License-Identifier: MIT
#include "bridge/command/dispatcher.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "bridge/channel/channel_fetch_service.hpp"
#include "bridge/detail/http_text.hpp"
#include "bridge/channel/reply_channel.hpp"

namespace quillbox::bridge {

// Screens parsed requests and routes them to a registered service or to the program's own handler.
// trusts_sender answers from origin and key alone, before a body is read. dispatch_command checks
// the key, looks up the grants, splits the command name, applies the access rule and then calls
// the handler with an invocation. That invocation shares the access table and channel queue held
// here.
Dispatcher::Dispatcher(DispatcherOptions options)
    : m_invoke_key(std::move(options.invoke_key)),
      m_origin_rules(std::move(options.origin_rules)),
      m_local_origins(local_origin_texts(m_origin_rules)),
      m_access(std::make_shared<const AccessAuthority>(std::move(options.grant), options.has_app_manifest)),
      m_handle_command(std::move(options.handle_command)),
      m_services(options.services ? std::move(options.services) : std::make_shared<ServiceRegistry>()),
      m_queue(options.channel_queue ? std::move(options.channel_queue) : std::make_shared<ChannelDataQueue>()) {
  // A service already registered under this name is kept. The one added here gets the same queue
  // as the invocations, so it finds the bodies their channels push.
  if (!m_services->contains(channel_service_name)) m_services->add(std::make_shared<ChannelFetchService>(m_queue));
}

bool Dispatcher::trusts_sender(std::string_view origin, std::string_view invoke_key) const {
  if (!detail::constant_time_equal(invoke_key, m_invoke_key)) return false;
  // The application's own pages send their origin the same way every time: no parse for those.
  if (std::find(m_local_origins.begin(), m_local_origins.end(), origin) != m_local_origins.end()) return true;
  // Reached when the origin text is not an exact match for a listed one; text that does not parse
  // is refused.
  auto url = base::Url::parse(origin);
  return url && classify_origin(*url, m_origin_rules).is_local();
}

void Dispatcher::dispatch_command(const WebViewRef& webview, CommandRequest request, CommandResponder responder) const {
  const RequestOrigin origin = classify_origin(request.origin, m_origin_rules);

  // Compared in constant time so that a page cannot learn the key byte by byte.
  if (!detail::constant_time_equal(request.invoke_key, m_invoke_key)) {
    std::fputs("bridge: a command arrived with an invoke key that does not match; it was dropped unanswered\n", stderr);
    return;
  }

  const std::string window_label = webview.window_label();
  // The lookup uses the full name as the page sent it, prefix included, not the split parts below.
  // A missing grant is not yet a refusal, since some commands need none.
  const auto resolution = m_access->resolve(request.command, window_label, webview.label(), origin);

  constexpr std::string_view plugin_prefix = "plugin:";
  const bool is_service = std::string_view(request.command).starts_with(plugin_prefix);
  std::string service_name;
  std::string command_name = request.command;
  if (is_service) {
    const std::string_view rest = std::string_view(request.command).substr(plugin_prefix.size());
    const auto bar = rest.find('|');
    // Without a bar the whole rest is the service: "plugin:fs" gives service "fs" and an empty
    // command.
    service_name = std::string(rest.substr(0, bar));
    if (bar == std::string_view::npos) {
      command_name.clear();
    } else {
      const std::string_view after = rest.substr(bar + 1);
      // A second bar ends the command: "plugin:fs|read|x" gives "read".
      command_name = std::string(after.substr(0, after.find('|')));
    }
  }

  // Only a program's own command, called from a local page with no app manifest, runs without a
  // grant.
  const bool gated = is_service || resolution.has_app_manifest || !origin.is_local();
  // The exemption compares the full name, so the page can fetch queued bodies without a grant,
  // while any longer spelling still needs one.
  if (gated && request.command != channel_fetch_command && !resolution.grants) {
    responder.respond(CommandResponse::failure("Command " + request.command + " not allowed by ACL"));
    return;
  }

  // The responder is copied, not moved, because the failure answers below still use it.
  CommandInvocation invocation(CommandInvocation::Parts{
      .webview = webview,
      .command = command_name,
      .service = service_name,
      .payload = std::move(request.body),
      .headers = std::move(request.headers),
      .responder = responder,
      .grants = resolution.grants,
      .access = m_access,
      .channel_queue = m_queue,
  });

  bool handled = false;
  if (is_service) {
    // The return value tells whether the service exists; `handled` tells separately whether it
    // knew the command.
    const bool found =
        m_services->with_service(service_name, [&](Service& service) { handled = service.handle(invocation); });
    if (!found) {
      responder.respond(CommandResponse::failure("plugin " + service_name + " not found"));
      return;
    }
  } else if (m_handle_command) {
    handled = m_handle_command(invocation);
  }
  // Also reached when no own handler is set. The text carries the split name, so "plugin:fs|read"
  // reports "Command read not found".
  if (!handled) responder.respond(CommandResponse::failure("Command " + command_name + " not found"));
}

}  // namespace quillbox::bridge
