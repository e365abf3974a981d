// SPDX-License-Identifier: MIT
#pragma once
// The desktop's own programs, as the opener uses them. One implementation per system; tests
// use a recording fake.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace quillbox::opener {

// Files of one folder to show selected in one file-manager window. All paths are absolute.
struct RevealGroup {
  std::string parent;
  std::vector<std::string> items;
  friend bool operator==(const RevealGroup&, const RevealGroup&) = default;
};

enum class TargetKind { url, path };

// Every call returns without waiting for the started program. Failures carry the system's
// text. Thread: any (called from task-pool threads, several at once).
class DesktopLauncher {
 public:
  virtual ~DesktopLauncher() = default;

  // Opens `target` with the user's default program for it; an existing folder opens in the
  // file manager.
  virtual result<void> open_default(std::string_view target, TargetKind kind) = 0;
  // Starts `program` with `target` as its argument, without a shell in between.
  virtual result<void> open_with(std::string_view program, std::string_view target) = 0;
  // Shows each group in a file-manager window with its items selected, in order. A group that
  // the file manager cannot show falls back to opening its folder; only a failure of that
  // fallback fails the call.
  virtual result<void> show_items(const std::vector<RevealGroup>& groups) = 0;
};

// The launcher of this system: the shell on Windows, the desktop's default handlers and the
// file manager on the session bus elsewhere.
std::shared_ptr<DesktopLauncher> make_desktop_launcher();

}  // namespace quillbox::opener
