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
