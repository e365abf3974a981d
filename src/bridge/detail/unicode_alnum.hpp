// SPDX-License-Identifier: MIT
#pragma once

namespace quillbox::bridge::detail {

// True for code points with the Unicode Alphabetic property or a numeric general category
// (Nd, Nl, No). Thread: any.
bool is_unicode_alphanumeric(char32_t code_point) noexcept;

}  // namespace quillbox::bridge::detail
