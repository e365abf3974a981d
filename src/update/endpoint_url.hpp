// SPDX-License-Identifier: MIT
#pragma once
// Expansion of the URL variables in an update endpoint.

#include <string>
#include <string_view>

namespace quillbox::update {

struct EndpointVariables {
  std::string current_version;  // Semantic Versioning text, not yet encoded
  std::string target;           // the custom target or the operating-system word
  std::string arch;
  std::string bundle_type;  // installer name, "unknown" when none
};

// Percent-encodes C0 controls, DEL, "+" and every byte of 0x80 or above ("1.0.1+7" -> "1.0.1%2B7").
std::string encode_version_for_url(std::string_view version);

// Replaces, in this order, "%7B%7Bcurrent_version%7D%7D", "%7B%7Btarget%7D%7D", "%7B%7Barch%7D%7D",
// "%7B%7Bbundle_type%7D%7D", then the same four in "{{...}}" form, in `endpoint_href` (a URL
// serialization). The current version is inserted encoded. Thread: any.
std::string expand_endpoint_url(std::string_view endpoint_href, const EndpointVariables& variables);

}  // namespace quillbox::update
