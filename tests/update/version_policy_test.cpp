// SPDX-License-Identifier: MIT
#include "update/version_policy.hpp"

#include <gtest/gtest.h>

namespace quillbox::update {
namespace {

// Checks the decision whether a release replaces the running version, once with downgrades refused
// and once with them allowed. Each row is parsed and run through both modes, so one table fixes
// the ordering of releases, pre-releases and build metadata.
struct VersionCase {
  const char* release;
  const char* current;
  bool newer;
  bool newer_with_downgrades;
};

// Build metadata takes part in the comparison here: 1.0.1+2 counts as newer than 1.0.1. With
// downgrades allowed, the two rows with identical versions are the only ones that expect false.
TEST(VersionPolicy, NewerOrNot) {
  const VersionCase cases[] = {
      {"1.0.1", "1.0.1", false, false},
      {"1.0.2", "1.0.1", true, true},
      {"2.0.0", "1.9.9", true, true},
      {"1.0.0", "1.0.1", false, true},
      {"0.9.0", "1.0.1", false, true},
      {"1.0.1-beta.1", "1.0.1", false, true},
      {"1.0.2-beta.1", "1.0.1", true, true},
      {"1.0.1", "1.0.1-beta.1", true, true},
      {"1.0.1-beta.2", "1.0.1-beta.1", true, true},
      {"1.0.1-beta.11", "1.0.1-beta.2", true, true},
      {"1.0.1-beta", "1.0.1-alpha", true, true},
      {"1.0.1-alpha.beta", "1.0.1-alpha.1", true, true},
      {"1.0.1-alpha.1", "1.0.1-alpha", true, true},
      {"1.0.1-alpha", "1.0.1-alpha.1", false, true},
      {"1.0.1+2", "1.0.1", true, true},
      {"1.0.1", "1.0.1+2", false, true},
      {"1.0.1+3", "1.0.1+2", true, true},
      {"1.0.1+2", "1.0.1+2", false, false},
      {"1.0.1+build.b", "1.0.1+build.a", true, true},
      {"1.0.1+1", "1.0.1+a", false, true},
      {"10.0.0", "9.0.0", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.release) + " over " + c.current);
    const auto release = base::SemVer::parse(c.release);
    const auto current = base::SemVer::parse(c.current);
    // Stops at a version that does not parse, because the calls below dereference both results.
    ASSERT_TRUE(release.has_value());
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(should_update(*release, *current, false), c.newer);
    EXPECT_EQ(should_update(*release, *current, true), c.newer_with_downgrades);
  }
}

}  // namespace
}  // namespace quillbox::update
