// SPDX-License-Identifier: MIT
#pragma once
// The system calls behind scoped_file.hpp. One implementation per system.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace quillbox::app::services::detail {

// True for a name this system maps to a device in every folder (Windows' NUL, COM1, ...),
// decided from the text. Thread: any.
bool is_system_device_name(std::string_view path);

// Where `path` (absolute, existing) really is, every link resolved; fails with "cannot open it"
// or, when it resolves to another machine, "not a local file". Touches the file system but
// opens no file's contents. Thread: any.
result<std::filesystem::path> real_path(const std::filesystem::path& path);

// The contents of the regular file at `path` (already resolved), of at most `max_bytes`. Pipes,
// devices and sockets are refused from their metadata, without being opened; the file is
// opened without following a link and checked again once open. Fails with "cannot open it",
// "not a regular file", "larger than N bytes" or "cannot read it". Thread: any.
result<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace quillbox::app::services::detail
