// SPDX-License-Identifier: MIT
#include "update/release_manifest.hpp"

#include <utility>

#include "base/json_reader.hpp"

namespace quillbox::update {
namespace {

using base::invalid_type_text;
using base::missing_field_text;

// The member `name`, or nullptr when it is absent or null: null counts as absent throughout.
const nlohmann::json* find_member(const nlohmann::json& object, std::string_view name) {
  const nlohmann::json* value = base::find_field(object, name);
  return value == nullptr || value->is_null() ? nullptr : value;
}

// Accepts JSON strings only; a number or boolean is an error and is not converted to text.
quillbox::result<std::string> read_string(const nlohmann::json& value) {
  if (!value.is_string()) return quillbox::fail(invalid_type_text(value, "a string"));
  return value.get<std::string>();
}

// Strips the prefix before parsing, so "v1.2.0" and "vv1.2.0" both read as 1.2.0, while a lone "v"
// leaves empty text for the parser to judge. `rest` is a view into `text`, which must live until
// the parse returns.
quillbox::result<base::SemVer> read_version(const nlohmann::json& value) {
  auto text = read_string(value);
  if (!text) return quillbox::unexpected(text.error());
  std::string_view rest = *text;
  while (!rest.empty() && rest.front() == 'v') rest.remove_prefix(1);
  return base::SemVer::parse(rest);
}

quillbox::result<base::Url> read_url(const nlohmann::json& value) {
  auto text = read_string(value);
  if (!text) return quillbox::unexpected(text.error());
  return base::Url::parse(*text);
}

// Both members are required. The URL is parsed before the signature is looked up, so an entry with
// both missing reports `url`. The signature is taken as text and not decoded here.
quillbox::result<ReleasePackage> read_platform_entry(const nlohmann::json& value) {
  if (!value.is_object()) return quillbox::fail(invalid_type_text(value, "struct ReleasePackage"));
  const auto* url = find_member(value, "url");
  if (url == nullptr) return quillbox::fail(missing_field_text("url"));
  auto parsed_url = read_url(*url);
  if (!parsed_url) return quillbox::unexpected(parsed_url.error());
  const auto* signature = find_member(value, "signature");
  if (signature == nullptr) return quillbox::fail(missing_field_text("signature"));
  auto signature_text = read_string(*signature);
  if (!signature_text) return quillbox::unexpected(signature_text.error());
  return ReleasePackage{std::move(*parsed_url), std::move(*signature_text)};
}

// Reads the fields common to both forms, then either `platforms` or a single top-level package.
// The first problem ends the read, so a partly filled manifest is not returned.
quillbox::result<ReleaseManifest> read_manifest(const nlohmann::json& value) {
  if (!value.is_object()) return quillbox::fail(invalid_type_text(value, "struct ReleaseManifest"));
  ReleaseManifest manifest;

  const auto* version = find_member(value, "version");
  // `name` is consulted only when `version` is absent or null. A `version` of the wrong type or
  // with bad text fails instead of falling back.
  if (version == nullptr) version = find_member(value, "name");
  if (version == nullptr) return quillbox::fail(missing_field_text("version"));
  auto parsed_version = read_version(*version);
  if (!parsed_version) return quillbox::unexpected(parsed_version.error());
  manifest.version = std::move(*parsed_version);

  if (const auto* notes = find_member(value, "notes")) {
    auto text = read_string(*notes);
    if (!text) return quillbox::unexpected(text.error());
    manifest.notes = std::move(*text);
  }
  if (const auto* pub_date = find_member(value, "pub_date")) {
    auto text = read_string(*pub_date);
    if (!text) return quillbox::unexpected(text.error());
    // Leaving the date out is fine, but a date that does not parse fails the whole manifest.
    auto date = base::parse_rfc3339(*text);
    if (!date) return quillbox::fail("invalid value for `pub_date`: " + date.error().text);
    manifest.pub_date = *date;
  }

  // A non-null `platforms` settles the form, even as an empty object: the top-level `url` and
  // `signature` are then not read and `package` stays unset.
  if (const auto* platforms = find_member(value, "platforms")) {
    if (!platforms->is_object()) return quillbox::fail(invalid_type_text(*platforms, "a map"));
    std::map<std::string, ReleasePackage, std::less<>> entries;
    // Entries for other targets are read too, so one malformed entry fails the manifest even if
    // the wanted one is good.
    for (const auto& [key, entry] : platforms->items()) {
      auto package = read_platform_entry(entry);
      if (!package) return quillbox::unexpected(package.error());
      entries.emplace(key, std::move(*package));
    }
    manifest.platforms = std::move(entries);
    return manifest;
  }

  // Without `platforms`, these two members become mandatory and describe the one package for
  // whichever target asks.
  const auto* url = find_member(value, "url");
  if (url == nullptr) return quillbox::fail("the `url` field was not set on the updater response");
  auto parsed_url = read_url(*url);
  if (!parsed_url) return quillbox::unexpected(parsed_url.error());
  const auto* signature = find_member(value, "signature");
  if (signature == nullptr) return quillbox::fail("the `signature` field was not set on the updater response");
  auto signature_text = read_string(*signature);
  if (!signature_text) return quillbox::unexpected(signature_text.error());
  manifest.package = ReleasePackage{std::move(*parsed_url), std::move(*signature_text)};
  return manifest;
}

}  // namespace

// Gives read_manifest's plain messages the JSON error kind, so a bad version, URL or date arrives
// as the same kind as a wrong type.
UpdateResult<ReleaseManifest> ReleaseManifest::from_json(const nlohmann::json& value) {
  auto manifest = read_manifest(value);
  if (!manifest) return update_failure(UpdateError::json(manifest.error().text));
  return std::move(*manifest);
}

// Returns copies of the key and package, so the selection stays usable after the manifest is gone.
UpdateResult<ReleaseManifest::Selection> ReleaseManifest::select(const std::vector<std::string>& candidates,
                                                                 bool custom_target) const {
  if (!platforms) {
    // The candidate is not compared with anything in this form; it only supplies the key of the
    // result. A manifest with neither form filled in fails here as well.
    if (candidates.empty() || !package) return update_failure(UpdateError::no_fallback_target(candidates));
    return Selection{candidates.front(), *package};
  }
  // The order of the candidates is the preference. For candidates "a" and "b", a manifest listing
  // only "b" yields "b", and one listing both yields "a", whatever the order in the map.
  for (const auto& key : candidates) {
    const auto it = platforms->find(key);
    if (it != platforms->end()) return Selection{key, it->second};
  }
  // The emptiness test protects front(); a custom target with no candidates gets the general error
  // below.
  if (custom_target && !candidates.empty()) return update_failure(UpdateError::target_not_found(candidates.front()));
  return update_failure(UpdateError::no_fallback_target(candidates));
}

}  // namespace quillbox::update
