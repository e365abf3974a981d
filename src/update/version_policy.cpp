// SPDX-License-Identifier: MIT
#include "update/version_policy.hpp"

namespace quillbox::update {

bool should_update(const base::SemVer& release, const base::SemVer& current, bool allow_downgrades) {
  if (allow_downgrades) {
    // Compared textually: build metadata "01" and "1" are different releases even though they
    // rank the same.
    return release.major != current.major || release.minor != current.minor || release.patch != current.patch ||
           release.pre != current.pre || release.build != current.build;
  }
  return release > current;
}

}  // namespace quillbox::update
