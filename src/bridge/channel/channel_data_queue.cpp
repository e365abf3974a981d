// SPDX-License-Identifier: MIT
#include "bridge/channel/channel_data_queue.hpp"

#include <utility>

namespace quillbox::bridge {

// Keeps reply bodies under numeric ids until they are taken. An id comes from an atomic counter
// before the lock, and taking a body moves it out and erases its entry, so a second take finds
// nothing.
std::uint32_t ChannelDataQueue::push(ChannelBody body) {
  const std::uint32_t id = m_next_id.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard lock(m_mutex);
  // After the counter wraps, a body still queued under the same id is replaced.
  m_entries.insert_or_assign(id, std::move(body));
  return id;
}

std::optional<ChannelBody> ChannelDataQueue::take(std::uint32_t id) {
  std::lock_guard lock(m_mutex);
  const auto it = m_entries.find(id);
  if (it == m_entries.end()) return std::nullopt;
  ChannelBody body = std::move(it->second);
  m_entries.erase(it);
  return body;
}

std::size_t ChannelDataQueue::size() const {
  std::lock_guard lock(m_mutex);
  return m_entries.size();
}

}  // namespace quillbox::bridge
