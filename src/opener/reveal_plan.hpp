// SPDX-License-Identifier: MIT
#pragma once
// Checking the paths of reveal_item_in_dir and grouping them by folder.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "opener/desktop_launcher.hpp"

namespace quillbox::opener {

inline constexpr std::string_view not_local_text = "path is not a local file or folder";

// An extended-length prefix is dropped first where the shorter form names the same file. Then
// a device or network path ("\\?\UNC\", "\\.\", "\\server\share", a pipe, a device) is
// refused with not_local_text, decided from the text before any system call where the text
// tells, and otherwise from the entry's metadata without opening it. Each other path is made
// absolute against the working directory and must exist; the first failure is returned with
// its text: "cannot make an empty path absolute", "strings passed to WinAPI cannot contain
// NULs", "path doesn't exist", the system's error text, or "Path doesn't have a parent: " + path.
// Groups keep the order in which their folders first appear; items keep the input order.
// An empty list gives no groups. Thread: any.
result<std::vector<RevealGroup>> plan_reveal(const std::vector<std::string>& paths);

namespace detail {

// "\\?\C:\dir\file" -> "C:\dir\file" when everything after the drive is ordinary names of at
// most 255 characters (no ".", "..", reserved characters or trailing dot or space), so that
// the shorter form names the same file. Any other text comes back unchanged. Thread: any.
std::string strip_extended_length_prefix(std::string_view path);

}  // namespace detail

}  // namespace quillbox::opener
