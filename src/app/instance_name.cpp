// SPDX-License-Identifier: MIT
#include "app/instance_name.hpp"

#include <cstddef>
#include <span>

#include "base/crypto.hpp"
#include "base/utf8.hpp"

namespace quillbox::app {
namespace {

constexpr std::size_t max_identifier_characters = 64;
constexpr std::size_t digest_bytes = 8;

bool name_safe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

}  // namespace

std::string instance_name(const std::string& identifier, const std::filesystem::path& data_folder) {
  std::string name;
  for (char c : identifier) {
    if (name.size() == max_identifier_characters) break;
    name.push_back(name_safe(c) ? c : '_');
  }
  const std::string folder = base::path_utf8(data_folder.lexically_normal());
  const auto digest = base::Blake2b512::hash(std::as_bytes(std::span(folder)));
  static constexpr char hex[] = "0123456789abcdef";
  name.push_back('-');
  for (std::size_t i = 0; i < digest_bytes; ++i) {
    name.push_back(hex[digest[i] >> 4]);
    name.push_back(hex[digest[i] & 0xF]);
  }
  return name;
}

}  // namespace quillbox::app
