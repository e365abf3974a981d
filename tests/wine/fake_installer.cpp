// SPDX-License-Identifier: MIT
// Stands in for an installer (and for msiexec): records how it was started and ends.
// Record file: QUILLBOX_FAKE_INSTALLER_RECORD (UTF-8 lines "program=", "parameters=",
// "command_line=", "marker="), written whole or not at all. "marker=present" when the file named
// by QUILLBOX_FAKE_INSTALLER_MARKER existed at start. Without a record file it only ends.
// Exit code: QUILLBOX_FAKE_INSTALLER_EXIT, else 0.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

std::wstring environment(const wchar_t* name) {
  const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return {};
  std::wstring value(needed, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), needed));
  return value;
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

// What follows the program name, by the rule the C runtime splits the first argument with.
std::wstring parameters_of(const wchar_t* line) {
  const wchar_t* p = line;
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

}  // namespace

int wmain() {
  const std::wstring record = environment(L"QUILLBOX_FAKE_INSTALLER_RECORD");
  if (!record.empty()) {
    std::wstring program(MAX_PATH, L'\0');
    program.resize(GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
    const std::wstring marker = environment(L"QUILLBOX_FAKE_INSTALLER_MARKER");
    const bool marker_present = !marker.empty() && GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES;
    const std::string text = "program=" + utf8(program) + "\nparameters=" + utf8(parameters_of(GetCommandLineW())) +
                             "\ncommand_line=" + utf8(GetCommandLineW()) +
                             "\nmarker=" + (marker_present ? "present" : "absent") + "\n";
    // Written beside the record and renamed, so a reader never sees half of it.
    const std::wstring part = record + L".part";
    HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 90;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != text.size()) return 91;
    if (!MoveFileExW(part.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING)) return 92;
  }
  const std::wstring exit_code = environment(L"QUILLBOX_FAKE_INSTALLER_EXIT");
  return exit_code.empty() ? 0 : static_cast<int>(std::wcstol(exit_code.c_str(), nullptr, 10));
}
