// SPDX-License-Identifier: MIT
#pragma once
// What the stand-in runtime DLL records from the loader's call (shared by the DLL and the test).
#include <windows.h>

#include <cstdint>
#include <string>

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
};

// Exported by the DLL.
using FakeRuntimeRecordFunction = const FakeRuntimeRecord* (*)();
