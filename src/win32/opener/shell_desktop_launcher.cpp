// SPDX-License-Identifier: MIT
// The Windows shell as the desktop launcher: ShellExecuteExW and SHOpenFolderAndSelectItems.

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include "opener/desktop_launcher.hpp"
#include "win32/base/system_error.hpp"
#include "win32/base/wide_text.hpp"
#include "win32/base/unique_handle.hpp"

namespace quillbox::opener {
namespace {

// COM for the calling pool thread. An earlier initialisation of the thread, in whatever mode,
// stays in force; only a successful call of ours is balanced.
class ComScope {
 public:
  ComScope() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComScope() {
    if (SUCCEEDED(m_result)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT m_result;
};

using ItemList = base::win32::unique_handle<ITEMIDLIST*, ILFree>;

ItemList item_list(const std::wstring& path) { return ItemList(ILCreateFromPathW(path.c_str())); }

bool is_plain_folder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // A junction or symbolic link to a folder is opened like a file, by its default action.
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

result<void> shell_execute(const wchar_t* verb, const std::wstring& file, const std::wstring* parameters) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // The pool thread may uninitialise COM right after the call; let the shell finish first.
  info.fMask = SEE_MASK_NOASYNC;
  info.lpVerb = verb;
  info.lpFile = file.c_str();
  info.lpParameters = parameters ? parameters->c_str() : nullptr;
  info.lpDirectory = nullptr;
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return fail(base::win32::system_error_text(GetLastError()));
  return {};
}

result<void> show_group(const RevealGroup& group) {
  const std::wstring parent = base::win32::to_wide(group.parent);
  const ItemList folder = item_list(parent);
  if (!folder) return fail("Failed to convert path '" + group.parent + "' to ITEMIDLIST");
  std::vector<ItemList> items;
  std::vector<LPCITEMIDLIST> children;
  items.reserve(group.items.size());
  children.reserve(group.items.size());
  for (const auto& path : group.items) {
    items.push_back(item_list(base::win32::to_wide(path)));
    if (!items.back()) return fail("Failed to convert path '" + path + "' to ITEMIDLIST");
    children.push_back(items.back().get());
  }
  const HRESULT shown =
      SHOpenFolderAndSelectItems(folder.get(), static_cast<UINT>(children.size()), children.data(), 0);
  if (shown == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
    const bool first_is_folder = !group.items.empty() && is_plain_folder(base::win32::to_wide(group.items.front()));
    return shell_execute(first_is_folder ? L"explore" : nullptr, parent, nullptr);
  }
  // Any other failure leaves this group unshown; the remaining groups are still tried.
  return {};
}

class ShellDesktopLauncher final : public DesktopLauncher {
 public:
  result<void> open_default(std::string_view target, TargetKind) override {
    const ComScope com;
    const std::wstring wide = base::win32::to_wide(target);
    if (is_plain_folder(wide)) {
      if (const ItemList folder = item_list(wide)) {
        LPCITEMIDLIST self[] = {folder.get()};
        if (SUCCEEDED(SHOpenFolderAndSelectItems(folder.get(), 1, self, 0))) return {};
      }
      return shell_execute(L"explore", wide, nullptr);
    }
    return shell_execute(nullptr, wide, nullptr);
  }

  result<void> open_with(std::string_view program, std::string_view target) override {
    const ComScope com;
    const std::wstring parameters = base::win32::to_wide(target);
    return shell_execute(nullptr, base::win32::to_wide(program), &parameters);
  }

  result<void> show_items(const std::vector<RevealGroup>& groups) override {
    if (groups.empty()) return {};
    const ComScope com;
    for (const auto& group : groups) {
      if (auto shown = show_group(group); !shown) return shown;
    }
    return {};
  }
};

}  // namespace

std::shared_ptr<DesktopLauncher> make_desktop_launcher() { return std::make_shared<ShellDesktopLauncher>(); }

}  // namespace quillbox::opener
