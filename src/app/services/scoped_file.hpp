// SPDX-License-Identifier: MIT
#pragma once
// Reading a local file that the page names: only what the user dropped on a window or what
// sits in the user's download folder.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_scopes.hpp"
#include "base/result.hpp"

namespace quillbox::app::services {

struct ReadScope {
  // Null: nothing was dropped.
  std::shared_ptr<const base::FileScopes> files;
  // The user's download folder; empty or answering nothing: none.
  std::function<std::optional<std::string>()> download_folder;
};

// The bytes of the file at the UTF-8 `path`, checked in this order so that each refusal comes
// before the system sees anything it should not:
//   1. device and network paths ("\\?\", "\\.\", "\\server\share", Windows' NUL and COM1):
//      "not a local file", from the text alone;
//   2. the path made absolute and lexically normal must lie in `scope`:
//      "outside the dropped files and the download folder", still without a system call;
//   3. with every link resolved it must still lie there (same text);
//   4. only a regular file of at most `max_bytes` is read (local_file.hpp).
// Each failure is the reason alone; the caller words the message. Thread: any.
result<std::vector<std::uint8_t>> read_scoped_file(std::string_view path, const ReadScope& scope,
                                                   std::size_t max_bytes);

}  // namespace quillbox::app::services
