// SPDX-License-Identifier: MIT
#pragma once
// What the program says about itself: name, version, authors.

#include <string>

#include "base/semver.hpp"

namespace quillbox::app {

struct ProductInfo {
  std::string name;
  base::SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

}  // namespace quillbox::app
