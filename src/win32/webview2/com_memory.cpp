// SPDX-License-Identifier: MIT
#include "win32/webview2/com_memory.hpp"

#include <objbase.h>

#include <cstring>

namespace quillbox::host::win32::webview2 {

std::optional<std::wstring> take_co_task_string(LPWSTR text) {
  // Owning the block before copying it means it is freed even if building the wstring throws.
  co_task_string owner(text);
  if (!owner) return std::nullopt;
  return std::wstring(owner.get());
}

HRESULT co_task_copy(std::wstring_view text, LPWSTR* out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
  if (!copy) return E_OUTOFMEMORY;
  // An empty view may have a null data(), so the copy is skipped and the block holds just the
  // terminator.
  if (!text.empty()) std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
  copy[text.size()] = L'\0';
  *out = copy;
  return S_OK;
}

HRESULT co_task_copy(const std::optional<std::wstring>& text, LPWSTR* out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!text) return S_OK;
  return co_task_copy(std::wstring_view(*text), out);
}

}  // namespace quillbox::host::win32::webview2
