// SPDX-License-Identifier: MIT
#pragma once
// Canonicalization of the fixed text of URL Pattern components, so that pattern text compares
// equal to what the URL parser produces for the same component. Each fails when the text
// cannot appear in that component. Thread: any.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace quillbox::base::detail {

result<std::string> canonicalize_protocol(std::string_view value);
result<std::string> canonicalize_username(std::string_view value);
result<std::string> canonicalize_password(std::string_view value);
// `special`: the component belongs to a pattern whose protocol can be a special scheme; such
// hostnames are lowercased and made ASCII as URL hosts are, other ones are opaque hosts.
result<std::string> canonicalize_hostname(std::string_view value, bool special);
result<std::string> canonicalize_ipv6_hostname(std::string_view value);
result<std::string> canonicalize_port(std::string_view value);
result<std::string> canonicalize_pathname(std::string_view value);
result<std::string> canonicalize_opaque_pathname(std::string_view value);
result<std::string> canonicalize_search(std::string_view value);
result<std::string> canonicalize_hash(std::string_view value);

}  // namespace quillbox::base::detail
