// SPDX-License-Identifier: MIT
#pragma once
// Wildcard matching for scope patterns (URLs, window and web view labels).

#include <string_view>

namespace quillbox::base {

// True when `pattern` matches the whole of `text`. Thread: any.
//
// Syntax:
//   *        any run of characters, including "/" and ":" (path separators are not special)
//   ?        exactly one character
//   [abc]    one of the listed characters; [a-z] a range; [!a-z] or [^a-z] any character outside
//            the class; a "]" right after "[" (or after "[!" / "[^") is a member, "-" is literal
//            first or last
//   \c       the character c itself (also inside a class)
// Matching is case-sensitive and works on UTF-8 characters: "?" takes one whole character, and
// ranges compare code points. Bytes that are not valid UTF-8 count as one character each.
// A "[" without a closing "]" and a trailing lone "\" stand for themselves, so every pattern is
// valid. Runs in O(pattern length x text length) at worst: no exponential backtracking.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace quillbox::base
