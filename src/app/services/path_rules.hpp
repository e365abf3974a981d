// SPDX-License-Identifier: MIT
#pragma once
// Lexical path operations for the page's path commands. Pure text work (nothing touches the
// file system), for either rule set, so both can be exercised on any system.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace quillbox::app::services {

// POSIX: "/" separates and roots. Windows: "\" and "/" separate, "C:" and "\\server\share"
// prefix, and results are written with "\".
enum class PathStyle { posix, windows };

// The rules of the system this program was built for.
PathStyle native_path_style() noexcept;

// All below: Thread: any.

// Rooted (POSIX "/x") or, with Windows rules, a drive with a root ("C:\x") or a UNC path.
bool is_absolute(std::string_view path, PathStyle style);

// Removes "." and empty components and folds ".." into its parent (never above a root); a
// trailing separator is kept. The empty path and one that folds away become ".".
std::string normalize(std::string_view path, PathStyle style);

// Joins the non-empty parts with the separator and normalizes; "." when nothing is left.
std::string join(const std::vector<std::string>& parts, PathStyle style);

// Resolves the parts from left to right against `current_dir` (an absolute path): an absolute
// part starts over, a Windows root without a drive keeps the current drive. The result is
// normalized and has no trailing separator (unless it is a root).
std::string resolve(const std::vector<std::string>& parts, std::string_view current_dir, PathStyle style);

// The path without its last component; "." for a single relative component. Fails with
// "Couldn't get the parent directory" for a root or an empty path.
result<std::string> dirname(std::string_view path, PathStyle style);

// The last component's extension without the dot. Fails with "Couldn't get the extension of
// the file" when it has none (a leading dot alone does not count).
result<std::string> extname(std::string_view path, PathStyle style);

// The last component, without `ext` when it ends with it (and is longer). Fails with
// "Couldn't get the basename" when there is no last component.
result<std::string> basename(std::string_view path, const std::optional<std::string>& ext, PathStyle style);

}  // namespace quillbox::app::services
