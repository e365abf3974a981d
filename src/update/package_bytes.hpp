// SPDX-License-Identifier: MIT
#pragma once
// The downloaded package: one contiguous buffer that grows as the bytes arrive.

#include <cstddef>
#include <cstdlib>
#include <span>
#include <utility>

#include "base/result.hpp"

namespace quillbox::update {

// Grows geometrically, never past its ceiling, through the C library's realloc: for large
// blocks the system moves the pages instead of copying them, so a package costs about its own
// size at its peak rather than the old and the new block side by side. Thread: one thread at a
// time (a value).
class PackageBytes {
 public:
  PackageBytes() = default;
  PackageBytes(const PackageBytes&) = delete;
  PackageBytes& operator=(const PackageBytes&) = delete;
  PackageBytes(PackageBytes&& other) noexcept
      : m_data(std::exchange(other.m_data, nullptr)),
        m_size(std::exchange(other.m_size, 0)),
        m_capacity(std::exchange(other.m_capacity, 0)) {}
  PackageBytes& operator=(PackageBytes&& other) noexcept {
    if (this != &other) {
      std::free(m_data);
      m_data = std::exchange(other.m_data, nullptr);
      m_size = std::exchange(other.m_size, 0);
      m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
  }
  ~PackageBytes() { std::free(m_data); }

  // Appends `chunk`, growing to twice the room (at least `ceiling` or what the chunk needs,
  // whichever is less). Fails, keeping what it holds, when the system has no memory left.
  result<void> append(std::span<const std::byte> chunk, std::size_t ceiling);

  const std::byte* data() const noexcept { return m_data; }
  std::size_t size() const noexcept { return m_size; }
  std::size_t capacity() const noexcept { return m_capacity; }
  bool empty() const noexcept { return m_size == 0; }
  const std::byte* begin() const noexcept { return m_data; }
  const std::byte* end() const noexcept { return m_data + m_size; }
  operator std::span<const std::byte>() const noexcept { return {m_data, m_size}; }

 private:
  std::byte* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_capacity = 0;
};

}  // namespace quillbox::update
