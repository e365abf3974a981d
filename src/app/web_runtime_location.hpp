// SPDX-License-Identifier: MIT
#pragma once
#include "app/app_config.hpp"
#include "base/result.hpp"

namespace quillbox::app {

inline constexpr const char* web_runtime_folder_variable = "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

// In the fixed-runtime install mode, points the web runtime at the folder shipped beside the
// executable by setting web_runtime_folder_variable; in every other mode the environment is
// left untouched. Skipped silently when the executable's folder is unknown. Fails with
// "failed to set environment variable `...`". Thread: UI, before the web runtime starts.
result<void> apply_web_runtime_location(const AppConfig& config);

}  // namespace quillbox::app
