// SPDX-License-Identifier: MIT
#include "update/package_receiver.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

namespace quillbox::update {
namespace {

// The hasher sleeps until this much is waiting: a wake-up for every chunk of a fast transfer
// (16 KiB each from curl) would cost the receiving thread more than the hash it hands over.
// It is also about all that is left to hash after the last byte, when the hash keeps up.
constexpr std::size_t wake_bytes = 256 * 1024;
// The most the hasher reads outside the lock at once, which bounds how long a growing buffer
// waits for it (about a millisecond).
constexpr std::size_t slice_bytes = 1024 * 1024;
// The most the hash may fall behind before the receiver waits for it (down to half): this bounds
// what is left to hash after the last byte (about 5 ms at 800 MB/s) when the link is faster
// than the hash. The download as a whole cannot end sooner than its hash anyway.
constexpr std::size_t max_backlog_bytes = 4 * 1024 * 1024;

}  // namespace

PackageReceiver::PackageReceiver(StreamingSignatureCheck& check) : m_check(check) {
  if (!m_check.streams()) return;
  try {
    // The thread is joined before any member goes, so it may hold `this`.
    m_hasher = std::thread([this] { hash_appended(); });
  } catch (const std::system_error&) {
    // No thread to spare: append() hashes each chunk itself.
  }
}

PackageReceiver::~PackageReceiver() { stop(Stop::now); }

result<void> PackageReceiver::append(std::span<const std::byte> chunk, std::size_t ceiling) {
  if (!m_hasher.joinable()) {
    auto appended = m_bytes.append(chunk, ceiling);
    if (appended) m_check.update(chunk);
    return appended;
  }
  if (chunk.empty()) return {};
  std::unique_lock lock(m_mutex, std::defer_lock);
  if (m_bytes.size() + chunk.size() > m_bytes.capacity()) {
    // Growing may move the block, so the hasher must be out of it; it takes no new slice while
    // the lock is held.
    lock.lock();
    m_receiver_waits = true;
    m_released.wait(lock, [this] { return !m_hashing; });
    m_receiver_waits = false;
    if (auto appended = m_bytes.append(chunk, ceiling); !appended) return appended;
  } else {
    // The bytes go past what the hasher may read, into room that does not move.
    (void)m_bytes.append(chunk, ceiling);
    lock.lock();
  }
  m_appended = m_bytes.size();
  if (m_hasher_waits && m_appended - m_hashed >= wake_bytes) m_more.notify_one();
  if (m_appended - m_hashed > max_backlog_bytes) {
    m_receiver_waits = true;
    m_released.wait(lock, [this] { return m_appended - m_hashed <= max_backlog_bytes / 2; });
    m_receiver_waits = false;
  }
  return {};
}

PackageBytes PackageReceiver::finish() {
  stop(Stop::when_hashed);
  return std::move(m_bytes);
}

void PackageReceiver::stop(Stop how) {
  if (!m_hasher.joinable()) return;
  {
    std::lock_guard lock(m_mutex);
    m_stop = how;
  }
  m_more.notify_one();
  m_hasher.join();
}

void PackageReceiver::hash_appended() {
  std::unique_lock lock(m_mutex);
  const auto has_work = [this] { return m_stop != Stop::no || m_appended - m_hashed >= wake_bytes; };
  while (true) {
    if (!has_work()) {
      m_hasher_waits = true;
      m_more.wait(lock, has_work);
      m_hasher_waits = false;
    }
    if (m_stop == Stop::now) return;
    if (m_appended == m_hashed) {
      if (m_stop == Stop::when_hashed) return;
      continue;
    }
    const std::byte* from = m_bytes.data() + m_hashed;
    const std::size_t length = std::min(m_appended - m_hashed, slice_bytes);
    m_hashing = true;
    lock.unlock();
    m_check.update({from, length});
    lock.lock();
    m_hashing = false;
    m_hashed += length;
    if (m_receiver_waits) m_released.notify_one();
  }
}

}  // namespace quillbox::update
