// SPDX-License-Identifier: MIT
#pragma once
// Keyboard accelerators of menu items, written as the page writes them: modifiers and one key
// joined by "+" ("CmdOrCtrl+Shift+K", "Alt+F4").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace quillbox::app::services {

struct Accelerator {
  bool control = false;  // "Ctrl", "Control", "CmdOrCtrl", "CommandOrControl"
  bool shift = false;
  bool alt = false;    // "Alt", "Option"
  bool super = false;  // "Super", "Cmd", "Command", "Meta"
  std::string key;     // upper-case letter or digit, "F1".."F24", or a named key ("Enter", "Delete", ...)
  friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

// Fails with "invalid accelerator `<text>`" for a missing or unknown key or an unknown
// modifier. Thread: any.
result<Accelerator> parse_accelerator(std::string_view text);

// "<Control><Shift>k": the form GTK's accelerator parser reads. Thread: any.
std::string gtk_accelerator_text(const Accelerator& accelerator);

// "Ctrl+Shift+K": the form shown after a tab in Windows menu texts. Thread: any.
std::string display_accelerator_text(const Accelerator& accelerator);

// The Windows virtual-key code of the key (VK_*), for an accelerator table. Thread: any.
std::uint16_t windows_virtual_key(const Accelerator& accelerator);

}  // namespace quillbox::app::services
