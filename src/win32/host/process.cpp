// SPDX-License-Identifier: MIT
// Win32 side of the process operations.
#include "host/process.hpp"

#include <windows.h>
#include <shellapi.h>

#include <system_error>

#include "win32/host/command_line.hpp"
#include "win32/host/system_error.hpp"
#include "win32/base/wide_text.hpp"

namespace quillbox::host {

const std::vector<std::string>& process_arguments() {
  static const std::vector<std::string> arguments = [] {
    std::vector<std::string> result;
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return result;
    for (int i = 0; i < count; ++i) result.push_back(base::win32::to_utf8(argv[i]));
    LocalFree(argv);
    return result;
  }();
  return arguments;
}

result<std::filesystem::path> current_executable() {
  static const result<std::filesystem::path> resolved = []() -> result<std::filesystem::path> {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (length == 0) return fail(win32::last_error_text("cannot resolve the running executable"));
      // A truncated path fills the buffer and returns its full size, so only a shorter length
      // proves the path complete. The buffer grows from 260 to 520, then 1040 characters, until
      // that holds.
      if (length < buffer.size()) {
        buffer.resize(length);
        break;
      }
      buffer.resize(buffer.size() * 2);
    }
    std::error_code ec;
    auto path = std::filesystem::canonical(std::filesystem::path(buffer), ec);
    if (ec) return std::filesystem::path(buffer);  // the module path is absolute already
    return path;
  }();
  return resolved;
}

result<void> spawn_detached(std::span<const std::string> argv) {
  if (argv.empty()) return fail("no program to start");
  const std::wstring program = base::win32::to_wide(argv[0]);
  std::wstring command_line = win32::quote_command_line(argv);

  // The standard handles go to the new instance as they are; nothing else is inherited.
  HANDLE handles[3] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)};
  std::vector<HANDLE> inheritable;
  for (HANDLE handle : handles) {
    DWORD flags = 0;
    if (handle && handle != INVALID_HANDLE_VALUE && GetHandleInformation(handle, &flags) &&
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
      inheritable.push_back(handle);
  }
  SIZE_T attribute_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attribute_size);
  std::vector<unsigned char> attribute_storage(attribute_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_storage.data());
  const bool with_list = !inheritable.empty() && InitializeProcThreadAttributeList(attributes, 1, 0, &attribute_size) &&
                         UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inheritable.data(),
                                                   inheritable.size() * sizeof(HANDLE), nullptr, nullptr);
  STARTUPINFOEXW startup_ex{};
  startup_ex.StartupInfo.cb = sizeof(startup_ex);
  if (with_list) {
    startup_ex.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup_ex.StartupInfo.hStdInput = handles[0];
    startup_ex.StartupInfo.hStdOutput = handles[1];
    startup_ex.StartupInfo.hStdError = handles[2];
    startup_ex.lpAttributeList = attributes;
  }

  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, with_list ? TRUE : FALSE,
                                      CREATE_UNICODE_ENVIRONMENT | (with_list ? EXTENDED_STARTUPINFO_PRESENT : 0),
                                      nullptr, nullptr, &startup_ex.StartupInfo, &process);
  const DWORD error = GetLastError();
  if (with_list) DeleteProcThreadAttributeList(attributes);
  if (!started) return fail("cannot start " + argv[0] + ": " + win32::system_error_text(error));
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

result<void> set_environment_variable(const std::string& name, const std::filesystem::path& value) {
  if (!SetEnvironmentVariableW(base::win32::to_wide(name).c_str(), value.wstring().c_str())) {
    return fail("os error " + std::to_string(GetLastError()));
  }
  return {};
}

}  // namespace quillbox::host
