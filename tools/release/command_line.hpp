// SPDX-License-Identifier: MIT
#pragma once
// The command line of quillbox-release: its sub-commands, their options and the help texts.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "tools/release/key_files.hpp"
#include "tools/release/manifest_writer.hpp"

namespace quillbox::release {

struct HelpCommand {
  std::string text;
};

struct KeygenCommand {
  KeygenOptions options;
};

struct SignCommand {
  std::vector<std::filesystem::path> files;
  std::filesystem::path secret_key_file;
  PasswordSource password;
  std::string version;
};

struct ManifestCommand {
  ManifestInput input;
  bool now_as_pub_date = true;
  std::optional<std::filesystem::path> output;  // standard output when absent
};

using Command = std::variant<HelpCommand, KeygenCommand, SignCommand, ManifestCommand>;

// Parses the arguments after the program name. Fails with a message that names the mistake;
// the caller adds the usage hint. Thread: any.
result<Command> parse_command_line(const std::vector<std::string>& arguments);

}  // namespace quillbox::release
