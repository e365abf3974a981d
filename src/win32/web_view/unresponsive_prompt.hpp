// SPDX-License-Identifier: MIT
#pragma once
// The question put to the user while the page's process does not respond: a small window of its
// own above the program's window, with Wait and Reload. It does not block: the program's window
// and its event loop run on while it is shown, so the host can take it away again when the page
// responds or reloads.

#include <windows.h>

#include <functional>
#include <memory>

#include "base/result.hpp"

namespace quillbox::host::win32 {

class UnresponsivePrompt {
 public:
  enum class Choice { wait, reload };
  // Told once, of the user's choice (closing the prompt is Wait). It may destroy the prompt.
  using ChoiceHandler = std::function<void(Choice)>;

  // Shows the prompt centred over `owner`, without taking the activation from it. Thread: UI.
  static result<std::unique_ptr<UnresponsivePrompt>> show(HWND owner, ChoiceHandler on_choice);
  // Takes the prompt away; the handler is not told. Thread: UI.
  ~UnresponsivePrompt();
  UnresponsivePrompt(const UnresponsivePrompt&) = delete;
  UnresponsivePrompt& operator=(const UnresponsivePrompt&) = delete;

  // Thread: UI.
  HWND window() const { return m_window; }

 private:
  UnresponsivePrompt() = default;
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void choose(Choice choice);

  HWND m_window = nullptr;
  HFONT m_font = nullptr;
  ChoiceHandler m_on_choice;
  bool m_told = false;
};

}  // namespace quillbox::host::win32
