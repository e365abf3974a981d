// SPDX-License-Identifier: MIT
#include "tools/release/manifest_writer.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <set>
#include <string_view>

#include "base/base64.hpp"
#include "base/minisign.hpp"
#include "base/minisign_trusted_comment.hpp"
#include "base/rfc3339.hpp"
#include "base/semver.hpp"
#include "base/utf8.hpp"
#include "tools/release/key_files.hpp"

namespace quillbox::release {
namespace {

// Checks the release data and renders it as the JSON text of the manifest. write_manifest settles
// the version and the form first, then sends each package through package_json, which checks the
// URL and has signature_value read the signature file and compare its trusted comment with the
// release. The first failure ends the work, so the caller gets either the complete text or an
// error. No clock is read and no output file is written here.
constexpr std::uintmax_t max_signature_file_size = 4096;

// Strips every leading lower-case v, so "v1.2.0" and "1.2.0" parse alike. The result is a view
// into the caller's text.
std::string_view without_v(std::string_view version) {
  while (version.starts_with('v')) version.remove_prefix(1);
  return version;
}

bool one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  for (auto w : words) {
    if (w == word) return true;
  }
  return false;
}

// os-arch or os-arch-installer, with the words the updater knows.
result<void> check_target_key(std::string_view key) {
  // For "windows-x86_64-nsis" the dashes are at 7 and 14, giving "windows", "x86_64" and "nsis".
  // All text after the second dash is the installer, so a further dash makes the key fail.
  const auto first = key.find('-');
  const auto second = first == std::string_view::npos ? first : key.find('-', first + 1);
  const auto os = key.substr(0, first);
  const auto arch = first == std::string_view::npos ? std::string_view() : key.substr(first + 1, second - first - 1);
  const auto installer = second == std::string_view::npos ? std::string_view() : key.substr(second + 1);
  // The installer is skipped only when there is no second dash; "linux-x86_64-" has an empty
  // installer and is refused.
  const bool good = one_of(os, {"linux", "darwin", "windows"}) && one_of(arch, {"x86", "x86_64", "arm", "aarch64"}) &&
                    (second == std::string_view::npos || one_of(installer, {"deb", "rpm", "appimage", "msi", "nsis"}));
  if (!good) {
    return fail("the target key " + std::string(key) +
                " is not os-arch[-installer] (e.g. windows-x86_64-nsis, windows-x86_64, linux-x86_64)");
  }
  return {};
}

result<void> check_url(std::string_view url) {
  const bool scheme = url.starts_with("https://") || url.starts_with("http://");
  const bool clean = url.find_first_of(" \t\r\n\"<>\\") == std::string_view::npos;
  if (!scheme || !clean || url.size() < 9)
    return fail("the URL " + std::string(url) + " is not an absolute http(s) URL");
  return {};
}

// Returns -1 for a character that is not a hex digit, which url_file_name uses to leave a
// malformed escape as it stands.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The file name a URL serves: its last path segment, percent-decoded.
std::string url_file_name(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  // Without a slash, rfind gives npos, and adding 1 wraps to 0, which keeps the whole text.
  url = url.substr(url.rfind('/') + 1);
  std::string name;
  for (std::size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size() && hex_value(url[i + 1]) >= 0 && hex_value(url[i + 2]) >= 0) {
      // "%20" becomes 2 * 16 + 0 = 32, a space. Decoding after the split keeps an escaped slash
      // inside the name.
      name += static_cast<char>(hex_value(url[i + 1]) * 16 + hex_value(url[i + 2]));
      i += 2;
    } else {
      name += url[i];
    }
  }
  return name;
}

// The version and file checks apply only when the trusted comment has those fields; a signature
// without them passes both.
result<std::string> signature_value(const PackageEntry& entry, const base::SemVer& version) {
  auto text = read_file_capped(entry.signature_file, max_signature_file_size);
  if (!text) return text;
  const auto name = base::path_utf8(entry.signature_file);
  auto signature = base::parse_minisign_signature(*text);
  if (!signature) return fail(name + " is not a minisign signature: " + signature.error().text);
  if (auto signed_version = base::trusted_comment_field(signature->trusted_comment, "version")) {
    // Compares parsed versions, not text, so a leading v on either side makes no difference.
    auto parsed = base::SemVer::parse(without_v(*signed_version));
    if (!parsed || !(*parsed == version)) {
      return fail(name + " signs version " + std::string(*signed_version) + ", not " + version.to_string());
    }
  }
  // A signature names the file it signs; listed under another file's URL, every download would fail.
  if (auto signed_file = base::trusted_comment_field(signature->trusted_comment, "file")) {
    if (*signed_file != url_file_name(entry.url)) {
      return fail(name + " signs the file " + std::string(*signed_file) + ", not " + url_file_name(entry.url) +
                  " that " + entry.url + " serves");
    }
  }
  // Encodes the whole file text as read, comment lines included, not just the signature bytes.
  return base::base64_encode(*text);
}

result<nlohmann::ordered_json> package_json(const PackageEntry& entry, const base::SemVer& version) {
  if (auto checked = check_url(entry.url); !checked) return unexpected(std::move(checked).error());
  auto signature = signature_value(entry, version);
  if (!signature) return unexpected(std::move(signature).error());
  return nlohmann::ordered_json{{"url", entry.url}, {"signature", *signature}};
}

}  // namespace

result<std::string> write_manifest(const ManifestInput& input) {
  auto version = base::SemVer::parse(without_v(input.version));
  if (!version) {
    return fail("the version " + input.version + " is not a Semantic Versioning 2.0 version: " + version.error().text);
  }
  // Both sides are equal exactly when neither form or both forms are given, so this one test
  // refuses both cases.
  if (input.platforms.empty() == !input.package.has_value()) {
    return fail("give either platform entries (static form) or one package (dynamic form)");
  }
  nlohmann::ordered_json manifest;
  // Keeps the caller's spelling, including a leading v. The ordered JSON type writes keys in the
  // order they are assigned.
  manifest["version"] = input.version;
  if (input.notes) manifest["notes"] = *input.notes;
  if (input.pub_date) {
    auto date = base::parse_rfc3339(*input.pub_date);
    if (!date) return fail("the date " + *input.pub_date + " is not an RFC 3339 date-time: " + date.error().text);
    auto canonical = base::format_rfc3339(*date);
    if (!canonical) return fail("the date " + *input.pub_date + " cannot be written: " + canonical.error().text);
    manifest["pub_date"] = *canonical;
  }
  if (input.package) {
    auto package = package_json(*input.package, *version);
    if (!package) return unexpected(std::move(package).error());
    // The dynamic form puts both values at the top level and ignores the entry's target key.
    manifest["url"] = (*package)["url"];
    manifest["signature"] = (*package)["signature"];
  } else {
    nlohmann::ordered_json platforms = nlohmann::ordered_json::object();
    std::set<std::string, std::less<>> seen;
    for (const auto& entry : input.platforms) {
      if (auto checked = check_target_key(entry.target_key); !checked) return unexpected(std::move(checked).error());
      // Without this, the assignment below would quietly replace the earlier package for the same
      // key.
      if (!seen.insert(entry.target_key).second) return fail("the target key " + entry.target_key + " is given twice");
      auto package = package_json(entry, *version);
      if (!package) return unexpected(std::move(package).error());
      platforms[entry.target_key] = std::move(*package);
    }
    manifest["platforms"] = std::move(platforms);
  }
  return manifest.dump(2) + "\n";
}

}  // namespace quillbox::release
