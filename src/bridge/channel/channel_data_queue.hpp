// SPDX-License-Identifier: MIT
#pragma once
// Large reply bodies waiting for the page to fetch them with the channel-fetch command.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include "bridge/command/command_request.hpp"

namespace quillbox::bridge {

// JSON text (already serialised) or raw bytes.
struct ChannelBody {
  std::variant<std::string, Bytes> value;
};

// One per process. Thread: any; the map lock is held for one insert or one removal.
class ChannelDataQueue {
 public:
  // Stores `body` under the next data id (wrapping at 2^32) and returns the id.
  std::uint32_t push(ChannelBody body);
  // Removes and returns the body of `id`; nothing when it is not queued.
  std::optional<ChannelBody> take(std::uint32_t id);
  std::size_t size() const;

  // For tests of the wrap-around: the next id to hand out.
  void set_next_id_for_testing(std::uint32_t id) { m_next_id.store(id); }

 private:
  std::atomic<std::uint32_t> m_next_id{0};
  mutable std::mutex m_mutex;
  std::unordered_map<std::uint32_t, ChannelBody> m_entries;
};

}  // namespace quillbox::bridge
