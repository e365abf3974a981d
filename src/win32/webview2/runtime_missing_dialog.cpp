// SPDX-License-Identifier: MIT
#include "win32/webview2/runtime_missing_dialog.hpp"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

namespace quillbox::host::win32::webview2 {

namespace {

HRESULT CALLBACK on_dialog_notification(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
  // A failure to open the link is deliberately ignored; the dialog stays either way.
  if (notification == TDN_HYPERLINK_CLICKED)
    ShellExecuteW(nullptr, nullptr, reinterpret_cast<LPCWSTR>(lparam), nullptr, nullptr, SW_SHOWNORMAL);
  return S_OK;
}

using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

}  // namespace

void show_runtime_missing_dialog() {
  // Looked up at run time: importing it would keep the whole program from loading where only the
  // older common controls are available.
  const HMODULE controls = LoadLibraryW(L"comctl32.dll");
  if (!controls) return;
  const auto task_dialog = reinterpret_cast<TaskDialogIndirectFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(controls, "TaskDialogIndirect")));
  if (task_dialog) {
    const std::wstring content = runtime_missing_content(runtime_download_url);
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = nullptr;
    config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = L"Error";
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszContent = content.c_str();
    config.pfCallback = on_dialog_notification;
    task_dialog(&config, nullptr, nullptr, nullptr);
  }
  FreeLibrary(controls);
}

}  // namespace quillbox::host::win32::webview2
