// SPDX-License-Identifier: MIT
#pragma once
// The dialog shown when no web-view runtime is available.

#include <string>
#include <string_view>

namespace quillbox::host::win32::webview2 {

// Where the runtime's vendor offers it for download.
inline constexpr std::wstring_view runtime_download_url = L"https://developer.microsoft.com/microsoft-edge/webview2/";

// The dialog's content: what is missing, a hyperlink (task-dialog anchor markup) whose target and
// text are both `download_url`, and the hint about other user accounts; ends with a line break.
// Portable. Thread: any.
std::wstring runtime_missing_content(std::wstring_view download_url);

// An ownerless task dialog titled "Error" with the error icon, the content above, one OK button,
// Escape and the close box allowed. Clicking the link opens it with the default program and keeps
// the dialog open. Blocks until closed. Nothing happens when task dialogs are unavailable (the
// executable's manifest must select version 6 of the common controls). Windows only. Thread: UI.
void show_runtime_missing_dialog();

}  // namespace quillbox::host::win32::webview2
