// SPDX-License-Identifier: MIT
// A stand-in for the web runtime's bootstrapper, for the installer's tests: it appends its command
// line to the file QUILLBOX_FAKE_BOOTSTRAPPER_LOG names, then installs the stand-in runtime DLL
// (QUILLBOX_FAKE_RUNTIME_DLL) for this user as the real one registers itself: a version folder
// under %LOCALAPPDATA%, its path as the stable channel's EBWebView value and the version as its
// pv value. QUILLBOX_FAKE_BOOTSTRAPPER_EXIT, when set, is the exit code instead, with nothing
// installed.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

constexpr const wchar_t* version = L"143.0.3650.58";
constexpr const wchar_t* stable = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::wstring variable(const wchar_t* name) {
  wchar_t value[32768];
  const DWORD length = GetEnvironmentVariableW(name, value, 32768);
  return length > 0 && length < 32768 ? std::wstring(value, length) : std::wstring();
}

bool set_value(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  return RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, value.c_str(),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace

int wmain() {
  if (const auto log = variable(L"QUILLBOX_FAKE_BOOTSTRAPPER_LOG"); !log.empty()) {
    HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      const std::wstring line = std::wstring(GetCommandLineW()) + L"\n";
      const int size =
          WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
      std::string bytes(static_cast<std::size_t>(size), '\0');
      WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), bytes.data(), size, nullptr,
                          nullptr);
      DWORD written = 0;
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
      CloseHandle(file);
    }
  }
  if (const auto code = variable(L"QUILLBOX_FAKE_BOOTSTRAPPER_EXIT"); !code.empty())
    return std::wcstol(code.c_str(), nullptr, 10);

  const std::wstring folder = variable(L"LOCALAPPDATA") + L"\\Microsoft\\EdgeWebView\\Application\\" + version;
  std::wstring path;
  for (const wchar_t* part : {L"", L"\\EBWebView", L"\\EBWebView\\x64"}) {
    path = folder + part;
    for (std::size_t at = 3; (at = path.find(L'\\', at + 1)) != std::wstring::npos;) {
      CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    }
    CreateDirectoryW(path.c_str(), nullptr);
  }
  if (!CopyFileW(variable(L"QUILLBOX_FAKE_RUNTIME_DLL").c_str(), (path + L"\\EmbeddedBrowserWebView.dll").c_str(),
                 FALSE)) {
    return 10;
  }
  const std::wstring guid(stable);
  if (!set_value(L"Software\\Microsoft\\EdgeUpdate\\ClientState\\" + guid, L"EBWebView", folder)) return 11;
  if (!set_value(L"Software\\Microsoft\\EdgeUpdate\\Clients\\" + guid, L"pv", version)) return 12;
  return 0;
}
