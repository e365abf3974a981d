// SPDX-License-Identifier: MIT
#include "app/web_runtime_location.hpp"

#include <string>

#include "host/process.hpp"

namespace quillbox::app {

// Joins the configured runtime path to the executable's parent folder and publishes the result as
// an environment variable; under std::filesystem's join rule an absolute configured path replaces
// the parent folder, and a failed set is reported with both variable and folder.
result<void> apply_web_runtime_location(const AppConfig& config) {
  if (config.web_runtime_install.mode != WebRuntimeInstallMode::fixed_runtime) return {};
  auto executable = host::current_executable();
  if (!executable) return {};
  const std::filesystem::path folder = executable->parent_path() / config.web_runtime_install.fixed_runtime_path;
  const std::string failed = std::string("failed to set environment variable `") + web_runtime_folder_variable +
                             "` to `" + folder.string() + "`: ";
  if (auto set = host::set_environment_variable(web_runtime_folder_variable, folder); !set) {
    return fail(failed + set.error().text);
  }
  return {};
}

}  // namespace quillbox::app
