// SPDX-License-Identifier: MIT
#pragma once
// The per-process key that page scripts attach to every command: 16 bytes from the operating
// system's random source, as 20 characters of Z85.

#include <cstddef>
#include <string>
#include <utility>

#include "base/result.hpp"

namespace quillbox::bridge {

class InvokeKey {
 public:
  static constexpr std::size_t byte_count = 16;
  static constexpr std::size_t text_length = 20;

  // Fails when the operating system's random source is unavailable. Thread: any.
  static result<InvokeKey> generate();

  const std::string& text() const noexcept { return m_text; }

 private:
  explicit InvokeKey(std::string text) : m_text(std::move(text)) {}
  std::string m_text;
};

}  // namespace quillbox::bridge
