// SPDX-License-Identifier: MIT
#pragma once
// The URL record of the URL Standard, as the parser builds it. Hosts are stored serialized.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillbox::base::detail {

struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;    // serialized; "" is the empty host
  std::optional<std::uint16_t> port;  // never the scheme's default port
  std::vector<std::string> path;      // segments of a hierarchical path
  std::string opaque_path;            // used when has_opaque_path
  bool has_opaque_path = false;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool is_special() const noexcept;
  std::string serialize_path() const;
  std::string serialize(bool exclude_fragment = false) const;
};

bool is_special_scheme(std::string_view scheme) noexcept;
std::optional<std::uint16_t> special_default_port(std::string_view scheme) noexcept;

}  // namespace quillbox::base::detail
