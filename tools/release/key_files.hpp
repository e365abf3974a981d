// SPDX-License-Identifier: MIT
#pragma once
// The maker's key pair on disk: writing a new one, reading the secret key back to sign.

#include <filesystem>
#include <optional>
#include <string>

#include "base/minisign_keys.hpp"
#include "base/result.hpp"

namespace quillbox::release {

// Where a password comes from: a file (its first line), the terminal, or nowhere (plain key).
struct PasswordSource {
  std::optional<std::filesystem::path> file;
  bool none = false;
};

struct KeygenOptions {
  std::filesystem::path public_key_file;
  std::filesystem::path secret_key_file;
  PasswordSource password;
  bool replace = false;
  base::MinisignKdfLimits kdf_limits{};
};

// Generates a key pair, writes the secret key (owner-only) and then the public key, and returns
// the base64 of the public-key file: the value the program is built with. Refuses to replace
// existing files unless asked. Thread: any.
result<std::string> generate_key_files(const KeygenOptions& options);

// Reads and, when encrypted, decrypts the secret key. Thread: any.
result<base::MinisignSecretKey> read_secret_key_file(const std::filesystem::path& path, const PasswordSource& password);

// Reads a whole file that outside input may have made, refusing one larger than `max_bytes`
// before reading it. Thread: any.
result<std::string> read_file_capped(const std::filesystem::path& path, std::uintmax_t max_bytes);

}  // namespace quillbox::release
