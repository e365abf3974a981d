// SPDX-License-Identifier: MIT
#pragma once
// The built-in service behind "plugin:__BRIDGE_CHANNEL__|fetch": hands queued reply bodies to
// the page, each once.

#include <memory>
#include <string_view>

#include "bridge/channel/channel_data_queue.hpp"
#include "bridge/service.hpp"

namespace quillbox::bridge {

inline constexpr std::string_view channel_service_name = "__BRIDGE_CHANNEL__";

class ChannelFetchService final : public Service {
 public:
  explicit ChannelFetchService(std::shared_ptr<ChannelDataQueue> queue) : m_queue(std::move(queue)) {}
  std::string_view name() const override { return channel_service_name; }
  // Answers synchronously. Thread: UI.
  bool handle(CommandInvocation& invocation) override;

 private:
  std::shared_ptr<ChannelDataQueue> m_queue;
};

}  // namespace quillbox::bridge
