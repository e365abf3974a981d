// SPDX-License-Identifier: MIT
#pragma once
// Domain to ASCII for hosts of special URLs: lowercases, applies the commonly met compatibility
// mappings (full-width forms, ideographic full stops, ignorable format characters), rejects
// disallowed code points and encodes non-ASCII labels as Punycode with the "xn--" prefix.
// The full Unicode IDNA mapping tables and normalization are not applied. Thread: any.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace quillbox::base::detail {

// `domain` is UTF-8 (already percent-decoded). Fails with "invalid domain" when a label cannot
// be made valid, including "xn--" labels that do not decode to a valid non-ASCII label.
result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace quillbox::base::detail
