// SPDX-License-Identifier: MIT
#pragma once
// The basic URL parser of the URL Standard (without state override). Thread: any.

#include <string_view>

#include "base/result.hpp"
#include "base/url/url_record.hpp"

namespace quillbox::base::detail {

// Parses UTF-8 `input` against an optional base record. Ill-formed UTF-8 is read as U+FFFD.
result<UrlRecord> parse_url_record(std::string_view input, const UrlRecord* base);

}  // namespace quillbox::base::detail
