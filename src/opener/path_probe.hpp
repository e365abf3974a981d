// SPDX-License-Identifier: MIT
#pragma once
// The few file-system questions of reveal_item_in_dir, answered with the system's own calls and
// error texts. One implementation per system.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace quillbox::opener::detail {

// `path` (not empty, no NUL) made absolute against the working directory when it is relative,
// with "." and ".." resolved. Thread: any.
result<std::string> absolute_path(std::string_view path);

// False when nothing exists at `path`; a failure for any other error, and not_local_text for
// what is no file or folder of this machine (a pipe, a device, a socket, Windows' NUL or
// COM1), told without opening it. Thread: any.
result<bool> path_exists(const std::string& path);

// The folder holding `path` (absolute); nothing for a root. Thread: any.
std::optional<std::string> parent_folder(const std::string& path);

// True when the text alone says that `path` (the extended-length prefix already dropped where
// it could be) reaches a device, a pipe or another machine: "\\server\share", "\\?\UNC\",
// "\\.\", "\??\" on Windows; nothing on systems where such texts are ordinary names or
// folders ("//tmp" is "/tmp"). Thread: any.
bool is_device_or_network_path(std::string_view path);

// True on systems where paths may carry the extended-length prefix.
bool uses_extended_length_paths();

}  // namespace quillbox::opener::detail
