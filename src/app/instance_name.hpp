// SPDX-License-Identifier: MIT
#pragma once
// The name under which the running program claims its instance.

#include <filesystem>
#include <string>

namespace quillbox::app {

// The identifier, with anything but letters, digits, '.', '-' and '_' turned into '_' and cut
// to 64 characters, then '-' and 16 hexadecimal digits of a digest of the profile folder. Starts
// on one profile meet under one name; starts on another profile (another user's, or a test's
// own) do not. Thread: any.
std::string instance_name(const std::string& identifier, const std::filesystem::path& data_folder);

}  // namespace quillbox::app
