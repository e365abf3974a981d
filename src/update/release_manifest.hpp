// SPDX-License-Identifier: MIT
#pragma once
// The release manifest that an update endpoint serves, and the choice of the package for a
// target key.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/rfc3339.hpp"
#include "base/semver.hpp"
#include "base/url/url.hpp"
#include "update/update_error.hpp"

namespace quillbox::update {

// Where one package lies and its signature (the base64 of a minisign signature file).
struct ReleasePackage {
  base::Url url;
  std::string signature;
};

struct ReleaseManifest {
  base::SemVer version;  // leading "v"s removed
  std::optional<std::string> notes;
  std::optional<base::DateTime> pub_date;
  // Static form: packages per target key. Absent: the dynamic form, `package` applies to any key.
  std::optional<std::map<std::string, ReleasePackage, std::less<>>> platforms;
  std::optional<ReleasePackage> package;

  // Reads a parsed JSON value. Members set to null count as absent; unknown members are ignored.
  // Fails with a JSON-kind error carrying the reader's message. Thread: any.
  static UpdateResult<ReleaseManifest> from_json(const nlohmann::json& value);

  // The package for the first of `candidates` that the manifest lists (the dynamic form takes
  // the first candidate). `custom_target` set: the candidates hold just that key, and a static
  // manifest without it fails with target_not_found; otherwise with no_fallback_target.
  struct Selection {
    std::string key;
    ReleasePackage package;
  };
  UpdateResult<Selection> select(const std::vector<std::string>& candidates, bool custom_target) const;
};

}  // namespace quillbox::update
