// SPDX-License-Identifier: MIT
#pragma once
// The "path" service: well-known folders and lexical path operations for the page.

#include <functional>
#include <string>
#include <string_view>

#include "bridge/service.hpp"
#include "app/services/base_directory.hpp"
#include "app/services/path_rules.hpp"

namespace quillbox::app::services {

inline constexpr std::string_view path_service_name = "path";

struct PathServiceOptions {
  std::string identifier;  // the application identifier that names the app_* folders
  PathStyle style = native_path_style();
  FolderLookup folders = system_folder_lookup();
  // The directory relative paths are resolved against; empty means the process's own.
  std::function<std::string()> current_dir;
};

class PathService final : public bridge::Service {
 public:
  explicit PathService(PathServiceOptions options);
  std::string_view name() const override { return path_service_name; }
  // Answers before returning: resolve_directory, resolve, normalize, join, dirname, extname,
  // basename, is_absolute. Thread: UI (any thread works).
  bool handle(bridge::CommandInvocation& invocation) override;

 private:
  PathServiceOptions m;
};

}  // namespace quillbox::app::services
