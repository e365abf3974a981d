// SPDX-License-Identifier: MIT
#pragma once
// Fields of a minisign trusted comment: "name:value" pairs separated by tabs, as minisign writes
// them ("timestamp:1700000000\tfile:setup.exe\thashed").

#include <optional>
#include <string_view>

namespace quillbox::base {

// The value of the first field called `name`, or nothing when no field has that name. A field
// without ":" has no value and never matches. Thread: any.
std::optional<std::string_view> trusted_comment_field(std::string_view comment, std::string_view name);

}  // namespace quillbox::base
