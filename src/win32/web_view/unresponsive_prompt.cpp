// SPDX-License-Identifier: MIT
#include "win32/web_view/unresponsive_prompt.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "host/status_screen.hpp"
#include "win32/host/system_error.hpp"
#include "win32/base/wide_text.hpp"

namespace quillbox::host::win32 {
namespace {

// Builds a small popup with two buttons and passes the user's choice to a handler, at most once.
// Showing it measures the text, creates the window and its controls, and ties the window to its
// object through the window's user data. The window procedure then sends button clicks and the
// close box to one place, which hands the choice on. Whichever side goes first cuts the tie: a
// destroyed window clears the object's handle, a destroyed object clears the window's user data.
constexpr wchar_t prompt_class_name[] = L"QuillboxUnresponsivePrompt";
constexpr int wait_id = 1;
constexpr int reload_id = 2;

// Sizes are given for 96 dpi: 16 becomes 24 at 144 dpi.
int scaled(int logical, UINT dpi) { return MulDiv(logical, static_cast<int>(dpi), 96); }

}  // namespace

LRESULT CALLBACK UnresponsivePrompt::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null for messages sent while the window is being created, since the user data is set only
  // afterwards.
  auto* self = reinterpret_cast<UnresponsivePrompt*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      if (self && HIWORD(wparam) == BN_CLICKED) {
        // The first call may destroy the prompt; the second test reads only wparam, which cannot
        // match both ids.
        if (LOWORD(wparam) == wait_id) self->choose(Choice::wait);
        if (LOWORD(wparam) == reload_id) self->choose(Choice::reload);
      }
      return 0;
    case WM_CLOSE:
      // The close box means "not now", as Wait does.
      if (self) self->choose(Choice::wait);
      return 0;
    case WM_NCDESTROY:
      // Gone with its owner window: the prompt object must not reach for it again.
      if (self) self->m_window = nullptr;
      return DefWindowProcW(window, message, wparam, lparam);
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
      // A system brush, which nobody has to delete.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default: return DefWindowProcW(window, message, wparam, lparam);
  }
}

void UnresponsivePrompt::choose(Choice choice) {
  // The first call sets the flag and goes on; every later one stops here.
  if (std::exchange(m_told, true) || !m_on_choice) return;
  // The handler may destroy this prompt: nothing of it is touched afterwards.
  auto handler = std::move(m_on_choice);
  handler(choice);
}

result<std::unique_ptr<UnresponsivePrompt>> UnresponsivePrompt::show(HWND owner, ChoiceHandler on_choice) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = prompt_class_name;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  // The class stays registered after the first prompt, so finding it there already is no failure.
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return fail(last_error_text("the prompt's window class"));

  // Owned from here on, so an early return frees the font and the window.
  std::unique_ptr<UnresponsivePrompt> prompt(new UnresponsivePrompt());
  prompt->m_on_choice = std::move(on_choice);
  const UINT dpi = owner ? std::max<UINT>(GetDpiForWindow(owner), 96) : 96;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
    LOGFONTW font = metrics.lfMessageFont;
    // The metrics are for the system's dpi: with 96 there and 144 at the owner, a height of -12
    // becomes -18.
    font.lfHeight = MulDiv(font.lfHeight, static_cast<int>(dpi), static_cast<int>(GetDpiForSystem()));
    prompt->m_font = CreateFontIndirectW(&font);
  }

  const std::wstring title = base::win32::to_wide(unresponsive_title);
  const std::wstring text = base::win32::to_wide(unresponsive_text);
  const int margin = scaled(16, dpi);
  const int text_width = scaled(360, dpi);
  const int button_width = scaled(88, dpi);
  const int button_height = scaled(28, dpi);
  const int gap = scaled(8, dpi);

  // The text's height as it will wrap, in the font it is drawn in.
  RECT measured{0, 0, text_width, 0};
  if (HDC dc = GetDC(nullptr)) {
    HGDIOBJ previous = prompt->m_font ? SelectObject(dc, prompt->m_font) : nullptr;
    // With DT_CALCRECT nothing is drawn; only the rectangle grows to the wrapped text.
    DrawTextW(dc, text.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    if (previous) SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
  }
  // The minimum also serves when there was no device context and the measured height is still 0.
  const int text_height = std::max<int>(measured.bottom, scaled(40, dpi));
  // The client area: at 96 dpi with a text height of 40 it is 392 by 116, before the caption and
  // border are added.
  RECT frame{0, 0, margin + text_width + margin, margin + text_height + margin + button_height + margin};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  const DWORD ex_style = WS_EX_DLGMODALFRAME;
  AdjustWindowRectExForDpi(&frame, style, FALSE, ex_style, dpi);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  RECT around{};
  // Without a usable owner the prompt is centred in the work area.
  if (!owner || !GetWindowRect(owner, &around)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
  const int x = around.left + (around.right - around.left - width) / 2;
  const int y = around.top + (around.bottom - around.top - height) / 2;

  prompt->m_window = CreateWindowExW(ex_style, prompt_class_name, title.c_str(), style, x, y, width, height, owner,
                                     nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!prompt->m_window) return fail(last_error_text("the prompt's window"));
  SetWindowLongPtrW(prompt->m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(prompt.get()));

  const auto child = [&](const wchar_t* cls, const std::wstring& caption, DWORD child_style, int left, int top, int w,
                         int h, int id) {
    // For a child window the menu argument carries the id that comes back in WM_COMMAND.
    HWND made =
        CreateWindowExW(0, cls, caption.c_str(), WS_CHILD | WS_VISIBLE | child_style, left, top, w, h, prompt->m_window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (made && prompt->m_font) SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(prompt->m_font), FALSE);
    return made;
  };
  child(L"STATIC", text, SS_LEFT | SS_NOPREFIX, margin, margin, text_width, text_height, 0);
  const int buttons_top = margin + text_height + margin;
  // Buttons are laid out from the right: at 96 dpi Reload starts at 288 and Wait at 192.
  const int reload_left = margin + text_width - button_width;
  const int wait_left = reload_left - gap - button_width;
  child(L"BUTTON", base::win32::to_wide(unresponsive_wait), WS_TABSTOP | BS_DEFPUSHBUTTON, wait_left, buttons_top,
        button_width, button_height, wait_id);
  child(L"BUTTON", base::win32::to_wide(unresponsive_reload), WS_TABSTOP | BS_PUSHBUTTON, reload_left, buttons_top,
        button_width, button_height, reload_id);
  // Shown without activation: the user may be typing somewhere else, and a key press must not
  // choose for them.
  ShowWindow(prompt->m_window, SW_SHOWNOACTIVATE);
  return prompt;
}

UnresponsivePrompt::~UnresponsivePrompt() {
  if (m_window) {
    // Cut first, so messages sent during destruction find no object and no choice is reported.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);
  }
  // Deleted after the window, whose controls were using it.
  if (m_font) DeleteObject(m_font);
}

}  // namespace quillbox::host::win32
