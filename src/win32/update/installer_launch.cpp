// SPDX-License-Identifier: MIT
#include "update/installer_launch.hpp"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "win32/base/wide_text.hpp"

namespace quillbox::update::win32 {
// Reads the SYSTEMROOT variable as UTF-8, and hands over to an installer by opening its file
// through the shell and ending this process at once.
std::optional<std::string> system_root() {
  const DWORD needed = GetEnvironmentVariableW(L"SYSTEMROOT", nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"SYSTEMROOT", value.data(), needed);
  // The first call counts the terminator and this one does not: C:\Windows gives 11, then 10. A
  // length of 11 or more means the value grew in between.
  if (length == 0 || length >= needed) return std::nullopt;
  value.resize(length);
  // An unpaired surrogate makes the conversion fail instead of being replaced, so no altered path
  // is returned.
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, value.data(), static_cast<int>(value.size()),
                                       nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, value.data(), static_cast<int>(value.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

void launch_installer_and_exit(const InstallerLaunch& launch) {
  const std::wstring file = base::win32::to_wide(launch.file);
  const std::wstring parameters = base::win32::to_wide(launch.parameters);
  ShellExecuteW(nullptr, L"open", file.c_str(), parameters.c_str(), nullptr, SW_SHOW);
  // Nothing of the program's own shutdown may run now: the installer is about to replace it.
  ExitProcess(0);
}

}  // namespace quillbox::update::win32
