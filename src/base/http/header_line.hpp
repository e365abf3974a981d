// SPDX-License-Identifier: MIT
#pragma once
// The text of a response head as the transports hand it over: one field line at a time.

#include <optional>
#include <string_view>

#include "base/http/http_headers.hpp"

namespace quillbox::base {

// `text` without the spaces, tabs, CRs and LFs at either end. Thread: any.
std::string_view trim_http_space(std::string_view text);

// A field line "Name: value", name and value trimmed; nullopt for a line without a colon.
// Thread: any.
std::optional<HttpHeaders::Field> parse_header_field(std::string_view line);

// Every field line of `head`, lines ended by CRLF, after its first line (the status line).
// Thread: any.
HttpHeaders parse_header_block(std::string_view head);

}  // namespace quillbox::base
