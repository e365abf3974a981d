// SPDX-License-Identifier: MIT
#include "update/package_bytes.hpp"

#include <algorithm>
#include <cstring>

namespace quillbox::update {
namespace {

// The first block: small packages and test bodies need no more than one step.
constexpr std::size_t first_capacity = 64 * 1024;

}  // namespace

result<void> PackageBytes::append(std::span<const std::byte> chunk, std::size_t ceiling) {
  if (chunk.empty()) return {};
  const std::size_t needed = m_size + chunk.size();
  if (needed > m_capacity) {
    std::size_t grown = std::max({needed, m_capacity * 2, first_capacity});
    grown = std::max(std::min(grown, ceiling), needed);
    void* moved = std::realloc(m_data, grown);
    if (moved == nullptr) return fail("out of memory for a package of " + std::to_string(needed) + " bytes");
    m_data = static_cast<std::byte*>(moved);
    m_capacity = grown;
  }
  std::memcpy(m_data + m_size, chunk.data(), chunk.size());
  m_size = needed;
  return {};
}

}  // namespace quillbox::update
