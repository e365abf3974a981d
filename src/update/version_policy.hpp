// SPDX-License-Identifier: MIT
#pragma once
// Whether a listed release is worth installing over the running version.

#include "base/semver.hpp"

namespace quillbox::update {

// Normally: `release` ranks above `current` in Semantic Versioning precedence, build metadata
// breaking ties. With `allow_downgrades`: the two differ in any part (major, minor, patch,
// pre-release or build metadata), so a lower release is offered too. Thread: any.
bool should_update(const base::SemVer& release, const base::SemVer& current, bool allow_downgrades);

}  // namespace quillbox::update
