// SPDX-License-Identifier: MIT
#include "app/web_runtime_location.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/process.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace quillbox::app {

result<void> apply_web_runtime_location(const AppConfig& config) {
  if (config.web_runtime_install.mode != WebRuntimeInstallMode::fixed_runtime) return {};
  auto executable = host::current_executable();
  if (!executable) return {};
  const std::filesystem::path folder = executable->parent_path() / config.web_runtime_install.fixed_runtime_path;
  const std::string failed = std::string("failed to set environment variable `") + web_runtime_folder_variable +
                             "` to `" + folder.string() + "`: ";
#ifdef _WIN32
  const std::wstring name(web_runtime_folder_variable, web_runtime_folder_variable + std::strlen(web_runtime_folder_variable));
  if (!SetEnvironmentVariableW(name.c_str(), folder.wstring().c_str())) {
    return fail(failed + "os error " + std::to_string(GetLastError()));
  }
#else
  if (setenv(web_runtime_folder_variable, folder.c_str(), 1) != 0) {
    const int code = errno;
    return fail(failed + std::strerror(code) + " (os error " + std::to_string(code) + ")");
  }
#endif
  return {};
}

}  // namespace quillbox::app
