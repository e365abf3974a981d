// SPDX-License-Identifier: MIT
#pragma once
// Strings that cross the COM boundary in CoTaskMem blocks. Thread: any.

#include <windows.h>
#include <objbase.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "win32/base/unique_handle.hpp"

namespace quillbox::host::win32::webview2 {

// Owns a string that a COM getter allocated for us.
using co_task_string = base::win32::unique_handle<wchar_t*, CoTaskMemFree>;

// Takes ownership of `text` (may be null), frees it and returns its copy; null gives nullopt.
std::optional<std::wstring> take_co_task_string(LPWSTR text);

// Writes a fresh CoTaskMemAlloc copy of `text` to `*out` for a getter we implement; a null
// `text` writes null. The receiver frees it with CoTaskMemFree.
// Returns E_POINTER for a null `out`, E_OUTOFMEMORY when the allocation fails, else S_OK.
HRESULT co_task_copy(const std::optional<std::wstring>& text, LPWSTR* out) noexcept;
HRESULT co_task_copy(std::wstring_view text, LPWSTR* out) noexcept;

}  // namespace quillbox::host::win32::webview2
