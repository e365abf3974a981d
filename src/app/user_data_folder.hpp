// SPDX-License-Identifier: MIT
#pragma once
// Where the web engine keeps the user's data for this program.

#include <filesystem>
#include <string>

namespace quillbox::app {

// The web engine's per-user data folder named by the application identifier, under the user's
// local application data (the back end knows where that is). Not created here. Thread: any.
std::filesystem::path user_data_folder(const std::string& identifier);

}  // namespace quillbox::app
