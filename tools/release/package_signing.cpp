// SPDX-License-Identifier: MIT
#include "tools/release/package_signing.hpp"

#include <fstream>

#include "base/minisign_signing.hpp"
#include "base/semver.hpp"
#include "base/utf8.hpp"
#include "tools/release/key_files.hpp"

namespace quillbox::release {

// Builds the signed text that ties a package to its name and version, then signs the package and
// writes the signature beside it. The comment is made first, so a bad name or version ends the run
// before the package is read. The signature file is opened only once signing has succeeded, so
// earlier failures leave an existing one untouched.
result<std::string> package_trusted_comment(std::int64_t unix_seconds, std::string_view file_name,
                                            std::string_view version) {
  // A tab would start a field of the signer's choosing that readers take as ours.
  if (file_name.find_first_of("\t\r\n") != std::string_view::npos) {
    return fail("the file name holds a tab or line break and cannot go into a trusted comment");
  }
  // Tabs in the version need no check of their own, since the Semantic Versioning grammar has no
  // place for them.
  if (auto parsed = base::SemVer::parse(version); !parsed) {
    return fail("the version " + std::string(version) +
                " is not a Semantic Versioning 2.0 version: " + parsed.error().text);
  }
  return "timestamp:" + std::to_string(unix_seconds) + "\tfile:" + std::string(file_name) +
         "\tversion:" + std::string(version);
}

result<std::filesystem::path> sign_package(const base::MinisignSecretKey& key, const std::filesystem::path& package,
                                           std::string_view version, std::int64_t unix_seconds) {
  auto comment = package_trusted_comment(unix_seconds, base::path_utf8(package.filename()), version);
  if (!comment) return unexpected(std::move(comment).error());
  auto bytes = read_file_capped(package, max_package_size);
  if (!bytes) return unexpected(std::move(bytes).error());
  auto signature = base::sign_minisign(key, std::as_bytes(std::span(*bytes)), *comment);
  if (!signature) return unexpected(std::move(signature).error());
  auto sig_path = package;
  // Appends to the name itself, so app.zip becomes app.zip.sig; replace_extension would give
  // app.sig.
  sig_path += ".sig";
  std::ofstream out(sig_path, std::ios::binary | std::ios::trunc);
  out << base::format_minisign_signature(*signature, "signature from quillbox-release secret key");
  // Closing flushes buffered bytes, so the check below also catches a write that fails only then.
  out.close();
  if (!out) return fail("cannot write " + base::path_utf8(sig_path));
  return sig_path;
}

}  // namespace quillbox::release
