// SPDX-License-Identifier: MIT
#include "tools/release/key_files.hpp"

#include <array>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/base64.hpp"
#include "base/utf8.hpp"
#include "tools/release/password_prompt.hpp"
#include "tools/release/private_file.hpp"

namespace quillbox::release {
namespace {

// Creates a minisign key pair on disk and loads the secret key back for signing. Both directions
// take the password from a PasswordSource: the first line of a file, the terminal prompt, or none
// at all. Key and password files are read through read_file_capped with a limit of 4096 bytes, so
// a wrong path to something huge fails early. Generating settles refusals and the password first,
// and only then makes the key and writes the secret file before the public one.
constexpr std::uintmax_t max_key_file_size = 4096;
constexpr std::uintmax_t max_password_file_size = 4096;

result<std::string> password_from_file(const std::filesystem::path& path) {
  auto text = read_file_capped(path, max_password_file_size);
  if (!text) return text;
  // Without a line break find gives npos and substr keeps the whole text. Windows line ends work
  // as well: "abc\r\nnext" is cut to "abc\r" and then to "abc".
  auto line = text->substr(0, text->find('\n'));
  if (line.ends_with('\r')) line.pop_back();
  if (line.empty()) return fail("the password file " + base::path_utf8(path) + " holds an empty password");
  return line;
}

// The result tells success from failure, and the optional inside it tells a password from none: an
// empty optional means the key is stored unencrypted. A typed password is asked for twice, as a
// typing slip would otherwise lock the key.
result<std::optional<std::string>> new_password(const PasswordSource& source) {
  if (source.none) return std::optional<std::string>();
  if (source.file) {
    auto password = password_from_file(*source.file);
    if (!password) return unexpected(std::move(password).error());
    return std::optional<std::string>(std::move(*password));
  }
  auto first = prompt_password("Password for the new secret key: ");
  if (!first) return unexpected(std::move(first).error());
  if (first->empty()) return fail("an empty password is not accepted: use --no-password for a plain key");
  auto again = prompt_password("Password (again): ");
  if (!again) return unexpected(std::move(again).error());
  if (*again != *first) return fail("the two passwords differ");
  return std::optional<std::string>(std::move(*first));
}

}  // namespace

result<std::string> read_file_capped(const std::filesystem::path& path, std::uintmax_t max_bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot open " + base::path_utf8(path));
  // Read up to one byte past the cap instead of trusting the size the file system reports: a
  // pipe has none, and a file may grow while it is read.
  std::string text;
  std::array<char, 65536> chunk{};
  while (in) {
    in.read(chunk.data(), chunk.size());
    text.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    // Checked after each chunk, so text can run past the cap by at most one chunk before the file
    // is refused; exactly max_bytes is still accepted.
    if (text.size() > max_bytes) {
      return fail(base::path_utf8(path) + " is larger than " + std::to_string(max_bytes) + " bytes");
    }
  }
  // Reaching the end also sets failbit, so testing the stream itself would report a complete read
  // as an error; badbit marks a real one.
  if (in.bad()) return fail("cannot read " + base::path_utf8(path));
  return text;
}

result<std::string> generate_key_files(const KeygenOptions& options) {
  if (!options.replace) {
    // Checked before asking for a password, so a typo costs nothing.
    for (const auto& path : {options.public_key_file, options.secret_key_file}) {
      if (std::filesystem::exists(path)) {
        return fail(base::path_utf8(path) + " already exists (use --force to replace it)");
      }
    }
  }
  for (const auto& path : {options.public_key_file, options.secret_key_file}) {
    std::error_code ec;
    // An error stays in ec unread; if the directory is missing, opening the file below fails and
    // reports it.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  }
  auto password = new_password(options.password);
  if (!password) return unexpected(std::move(password).error());
  const auto key = base::generate_minisign_key();
  auto secret_text = base::format_minisign_secret_key(
      key, *password ? std::optional<std::string_view>(**password) : std::nullopt, options.kdf_limits);
  if (!secret_text) return unexpected(std::move(secret_text).error());
  // The secret key goes first: if this write fails, no new public key is written that lacks its
  // secret half.
  if (auto written = write_private_file(options.secret_key_file, *secret_text, options.replace); !written) {
    return unexpected(std::move(written).error());
  }
  const auto public_text = base::format_minisign_public_key(key.public_key());
  std::ofstream out(options.public_key_file, std::ios::binary | std::ios::trunc);
  out << public_text;
  // Closing flushes the buffer, so a full disk shows in the test below.
  out.close();
  if (!out) return fail("cannot write " + base::path_utf8(options.public_key_file));
  return base::base64_encode(public_text);
}

result<base::MinisignSecretKey> read_secret_key_file(const std::filesystem::path& path, const PasswordSource& source) {
  auto text = read_file_capped(path, max_key_file_size);
  if (!text) return unexpected(std::move(text).error());
  // Looked up before a password is fetched: an unencrypted key does not prompt, and a password
  // source given for it goes unused.
  auto encrypted = base::minisign_secret_key_encrypted(*text);
  if (!encrypted) return fail(base::path_utf8(path) + ": " + encrypted.error().text);
  std::optional<std::string> password;
  if (*encrypted) {
    if (source.none) return fail(base::path_utf8(path) + " is encrypted: give --password-file or omit --no-password");
    auto given = source.file ? password_from_file(*source.file) : prompt_password("Password for the secret key: ");
    if (!given) return unexpected(std::move(given).error());
    password = std::move(*given);
  }
  auto key = base::parse_minisign_secret_key(*text, password);
  if (!key) return fail(base::path_utf8(path) + ": " + key.error().text);
  return key;
}

}  // namespace quillbox::release
