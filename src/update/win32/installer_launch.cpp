// SPDX-License-Identifier: MIT
#include "update/win32/installer_launch.hpp"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace quillbox::update::win32 {
namespace {

// Reads the Windows folder from the environment and hands over to an installer by starting it and
// ending this process. Text is converted with pairs of calls, the first measuring and the second
// filling a buffer of that size.
std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

}  // namespace

std::optional<std::string> system_root() {
  const DWORD needed = GetEnvironmentVariableW(L"SYSTEMROOT", nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"SYSTEMROOT", value.data(), needed);
  // `needed` counts the terminating null and `length` doesn't: C:\Windows gives 11 and 10. A
  // length of `needed` or more means the value grew between the two calls.
  if (length == 0 || length >= needed) return std::nullopt;
  value.resize(length);
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, value.data(), static_cast<int>(value.size()),
                                       nullptr, 0, nullptr, nullptr);
  // An unpaired surrogate makes the strict conversion return 0, which is reported as no value.
  if (size <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, value.data(), static_cast<int>(value.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

// Does not return, so callers must finish their own clean-up first.
void launch_installer_and_exit(const InstallerLaunch& launch) {
  const std::wstring file = widen(launch.file);
  const std::wstring parameters = widen(launch.parameters);
  ShellExecuteW(nullptr, L"open", file.c_str(), parameters.c_str(), nullptr, SW_SHOW);
  // Nothing of the program's own shutdown may run now: the installer is about to replace it.
  ExitProcess(0);
}

}  // namespace quillbox::update::win32
