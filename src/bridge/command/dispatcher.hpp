// SPDX-License-Identifier: MIT
#pragma once
// The single entry point for parsed requests: origin, invoke key, access check, routing.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/command/access_authority.hpp"
#include "bridge/channel/channel_data_queue.hpp"
#include "bridge/command/command_invocation.hpp"
#include "bridge/command/command_request.hpp"
#include "bridge/command/command_responder.hpp"
#include "bridge/command/request_origin.hpp"
#include "bridge/command/request_sink.hpp"
#include "bridge/command/resolved_grant.hpp"
#include "bridge/service_registry.hpp"
#include "bridge/webview_port.hpp"

namespace quillbox::bridge {

// The program's own command handler: returns false, without answering, for names it does not know.
using OwnCommandHandler = std::function<bool(CommandInvocation&)>;

struct DispatcherOptions {
  std::string invoke_key;
  OriginRules origin_rules;
  std::shared_ptr<const ResolvedGrant> grant;
  bool has_app_manifest = false;  // true when the program declared permissions for its own commands
  OwnCommandHandler handle_command;
  // Shared with the application, which registers its services. The channel-fetch service is
  // added by the dispatcher when absent.
  std::shared_ptr<ServiceRegistry> services;
  std::shared_ptr<ChannelDataQueue> channel_queue;
};

class Dispatcher final : public RequestSink {
 public:
  explicit Dispatcher(DispatcherOptions options);

  // Refuses, answers, or hands the request to the handler that will answer it. A request whose
  // invoke key differs is dropped unanswered after one line on standard error. Thread: UI.
  void dispatch_command(const WebViewRef& webview, CommandRequest request, CommandResponder responder) const override;

  // Whether a request that names this origin and invoke key may have its body read: only the
  // application's own content holding this process's key. Everything else is refused without
  // its payload (no remote page is granted a command that takes one). Thread: any.
  bool trusts_sender(std::string_view origin, std::string_view invoke_key) const override;

  const std::shared_ptr<ServiceRegistry>& services() const noexcept { return m_services; }
  const std::shared_ptr<ChannelDataQueue>& channel_queue() const noexcept { return m_queue; }
  const std::shared_ptr<const AccessAuthority>& access() const noexcept { return m_access; }

 private:
  std::string m_invoke_key;
  OriginRules m_origin_rules;
  std::vector<std::string> m_local_origins;  // local_origin_texts(m_origin_rules)
  std::shared_ptr<const AccessAuthority> m_access;
  OwnCommandHandler m_handle_command;
  std::shared_ptr<ServiceRegistry> m_services;
  std::shared_ptr<ChannelDataQueue> m_queue;
};

}  // namespace quillbox::bridge
