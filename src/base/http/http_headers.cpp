// SPDX-License-Identifier: MIT
#include "base/http/http_headers.hpp"

#include <algorithm>

#include "base/ascii.hpp"

namespace quillbox::base {

bool same_header_name(std::string_view a, std::string_view b) noexcept { return equal_ignoring_ascii_case(a, b); }

void HttpHeaders::set(std::string_view name, std::string value) {
  auto first =
      std::find_if(m_fields.begin(), m_fields.end(), [&](const Field& f) { return same_header_name(f.first, name); });
  if (first == m_fields.end()) {
    m_fields.emplace_back(std::string(name), std::move(value));
    return;
  }
  first->second = std::move(value);
  m_fields.erase(
      std::remove_if(std::next(first), m_fields.end(), [&](const Field& f) { return same_header_name(f.first, name); }),
      m_fields.end());
}

void HttpHeaders::remove(std::string_view name) {
  std::erase_if(m_fields, [&](const Field& f) { return same_header_name(f.first, name); });
}

const std::string* HttpHeaders::find(std::string_view name) const {
  for (const auto& field : m_fields) {
    if (same_header_name(field.first, name)) return &field.second;
  }
  return nullptr;
}

std::optional<std::string_view> HttpHeaders::combined(std::string_view name, std::string& joined) const {
  const std::string* first = nullptr;
  for (const auto& [field_name, value] : m_fields) {
    if (!same_header_name(field_name, name)) continue;
    if (first) {
      joined = *combined(name);
      return joined;
    }
    first = &value;
  }
  if (!first) return std::nullopt;
  return std::string_view(*first);
}

std::optional<std::string> HttpHeaders::combined(std::string_view name) const {
  std::optional<std::string> out;
  for (const auto& [field_name, value] : m_fields) {
    if (!same_header_name(field_name, name)) continue;
    if (out) {
      *out += ", ";
      *out += value;
    } else {
      out = value;
    }
  }
  return out;
}

}  // namespace quillbox::base
