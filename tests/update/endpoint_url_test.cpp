// SPDX-License-Identifier: MIT
#include "update/endpoint_url.hpp"

#include <gtest/gtest.h>

namespace quillbox::update {
namespace {

struct ExpandCase {
  const char* endpoint;
  const char* version;
  const char* expanded;
};

// The variables hold the same target, arch and bundle type in each case; only the version changes.
// Single braces, encoded or not, are not variables and stay as they are.
TEST(EndpointUrl, ExpandsVariablesInBothForms) {
  const ExpandCase cases[] = {
      {"https://h.example/update/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D", "1.0.1",
       "https://h.example/update/windows/x86_64/1.0.1"},
      {"https://h.example/u?v={{current_version}}&kind={{bundle_type}}", "1.0.1",
       "https://h.example/u?v=1.0.1&kind=nsis"},
      {"https://h.example/u/%7B%7Bcurrent_version%7D%7D?v={{current_version}}", "1.0.1+7",
       "https://h.example/u/1.0.1%2B7?v=1.0.1%2B7"},
      {"https://h.example/u/{{target}}-{{arch}}", "2.0.0-rc.1", "https://h.example/u/windows-x86_64"},
      {"https://h.example/latest.json", "1.0.1", "https://h.example/latest.json"},
      {"https://h.example/%7Btarget%7D/{target}", "1.0.1", "https://h.example/%7Btarget%7D/{target}"},
      {"https://h.example/{{target}}{{target}}", "1.0.1", "https://h.example/windowswindows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endpoint);
    const EndpointVariables variables{
        .current_version = c.version, .target = "windows", .arch = "x86_64", .bundle_type = "nsis"};
    EXPECT_EQ(expand_endpoint_url(c.endpoint, variables), c.expanded);
  }
}

TEST(EndpointUrl, ReplacesEncodedFormsBeforeBraceForms) {
  // Each step works on the output of the steps before it, in the fixed order: target before
  // arch, encoded forms before brace forms.
  const EndpointVariables variables{
      .current_version = "1.0.0", .target = "{{arch}}", .arch = "x64", .bundle_type = "unknown"};
  // The encoded target becomes {{arch}}, and the later brace step for arch turns that into x64.
  EXPECT_EQ(expand_endpoint_url("https://h/%7B%7Btarget%7D%7D", variables), "https://h/x64");
  const EndpointVariables late{
      .current_version = "1.0.0", .target = "{{bundle_type}}", .arch = "{{target}}", .bundle_type = "msi"};
  // Target goes first and yields {{bundle_type}}, which a later step turns into msi. Arch then
  // yields {{target}}, which stays, because the target step is already over.
  EXPECT_EQ(expand_endpoint_url("https://h/{{arch}}/{{target}}", late), "https://h/{{target}}/msi");
  EXPECT_EQ(expand_endpoint_url("https://h/{{arch}}/{{target}}", variables), "https://h/x64/x64");
}

TEST(EndpointUrl, EncodesVersionBytes) {
  // Many servers read a bare plus sign in a query as a space, which would change the version.
  EXPECT_EQ(encode_version_for_url("1.0.1+7"), "1.0.1%2B7");
  EXPECT_EQ(encode_version_for_url("1.0.1-beta.1"), "1.0.1-beta.1");
  // Control bytes and each byte of a non-ASCII character are encoded on their own, so the two-byte
  // é gives %C3%A9.
  EXPECT_EQ(encode_version_for_url(std::string("a\x01\x7f\xc3\xa9", 5)), "a%01%7F%C3%A9");
  // Only some bytes are encoded: a space, a slash and a question mark pass through, so this is no
  // general URL encoder.
  EXPECT_EQ(encode_version_for_url("a b/c?"), "a b/c?");
}

}  // namespace
}  // namespace quillbox::update
