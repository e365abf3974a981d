// SPDX-License-Identifier: MIT
#pragma once
// Host parsing and serialization of the URL Standard: domains, IPv4 and IPv6 addresses and
// opaque hosts. Hosts are kept in their serialized form. Thread: any.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace quillbox::base::detail {

// The host parser: `input` is the raw host text (UTF-8, may hold percent-escapes). For a special
// URL (`is_opaque` false) the result is an ASCII domain or an IPv4/IPv6 address; otherwise an
// opaque host. The result is the serialized host ("[::1]" for IPv6).
result<std::string> parse_host(std::string_view input, bool is_opaque);

result<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input);
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address);

result<std::uint32_t> parse_ipv4(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);

// True when the last label of `domain` is a number, so that the domain must parse as IPv4.
bool ends_in_a_number(std::string_view domain);

bool is_forbidden_host_code_point(char c) noexcept;
bool is_forbidden_domain_code_point(char c) noexcept;

}  // namespace quillbox::base::detail
