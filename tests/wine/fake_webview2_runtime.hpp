// SPDX-License-Identifier: MIT
#pragma once
// What the stand-in runtime DLL records from the loader's call (shared by the DLL and the test).
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct FakeRuntimeRecord {
  int calls = 0;
  BOOL first = FALSE;
  std::int32_t kind = -1;
  std::wstring user_data_folder;
  std::wstring arguments;
  std::wstring language;
  std::wstring target_version;
  BOOL extensions = TRUE;
  std::int32_t scroll_bar_style = -1;
  bool options6 = false;
  bool options8 = false;
  // What the host did with the environment, controller, web view and its settings, in order,
  // one line per call, e.g. "Settings.IsStatusBarEnabled=0" or "Navigate(https://...)".
  std::vector<std::wstring> log;
};

// Exported by the DLL.
using FakeRuntimeRecordFunction = const FakeRuntimeRecord* (*)();
// Exported by the DLL: what the web view would do on its own, delivered to the handlers the host
// registered (they must exist). Thread: the host's UI thread.
using FakeRuntimePostMessageFunction = HRESULT (*)(const wchar_t* source, const wchar_t* text);
using FakeRuntimeCloseRequestFunction = HRESULT (*)();
// The page's address changes to `uri` (a navigation, or history within the document).
using FakeRuntimeSourceChangeFunction = HRESULT (*)(const wchar_t* uri);
// The web view gains (TRUE) or loses (FALSE) the keyboard focus.
using FakeRuntimeFocusChangeFunction = HRESULT (*)(BOOL gained);
// A request for `uri` as the page would make it: `headers` holds "Name: value" lines separated by
// "\n"; `body` may be null (no content).
using FakeRuntimeRequestFunction = HRESULT (*)(const wchar_t* method, const wchar_t* uri, const wchar_t* headers,
                                               const char* body);
// The reference count of the latest request's arguments (which hold its body); it falls back
// once the host lets go of them.
using FakeRuntimeRequestReferencesFunction = ULONG (*)();
// For the next requests: the size their body streams state (0: the true size) and the source kind
// their arguments report (-1: arguments of an older runtime that does not tell it).
using FakeRuntimeRequestOptionsFunction = void (*)(std::uint64_t stated_size, std::int32_t source_kind);
// The main frame commits a new document.
using FakeRuntimeContentLoadingFunction = HRESULT (*)();
// A key the web view treats as an accelerator, while it has the focus (`kind` as the runtime's key
// event kind: 0 down, 1 up, 2 system down, 3 system up); the host's Handled answer is logged.
using FakeRuntimeAcceleratorKeyFunction = HRESULT (*)(std::int32_t kind, UINT key, INT lparam);
// While held, environment creations stay pending until completed by hand (on the calling thread).
using FakeRuntimeHoldEnvironmentFunction = void (*)(BOOL hold);
using FakeRuntimeCompleteEnvironmentFunction = HRESULT (*)();
// A main-frame navigation to `uri` starts, with the runtime's id for it.
using FakeRuntimeNavigationStartingFunction = HRESULT (*)(const wchar_t* uri, UINT64 id);
// The main frame commits the document of navigation `id` (`error_page`: the runtime's own).
using FakeRuntimeContentLoadingOfFunction = HRESULT (*)(UINT64 id, BOOL error_page);
// Navigation `id` ends: `error_status` as the runtime's web error status; `http_status` < 0 gives
// arguments of a runtime that does not tell the HTTP status.
using FakeRuntimeNavigationCompletedFunction = HRESULT (*)(UINT64 id, BOOL success, std::int32_t error_status,
                                                           int http_status);
// A process of the runtime failed, of the runtime's process-failed kind; kind 0 (the browser
// process) first puts the web view in the closed state: every later call on it fails.
using FakeRuntimeProcessFailedFunction = HRESULT (*)(std::int32_t kind);
// The browser process of the last environment has exited (`kind` 0 normally, 1 by a failure).
using FakeRuntimeBrowserProcessExitedFunction = HRESULT (*)(std::int32_t kind);
// While hung, scripts the host runs complete only once the renderer responds again (FALSE).
using FakeRuntimeRendererHungFunction = void (*)(BOOL hung);
