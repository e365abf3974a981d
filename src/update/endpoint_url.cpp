// SPDX-License-Identifier: MIT
#include "update/endpoint_url.hpp"

#include <array>
#include <utility>

namespace quillbox::update {
namespace {

// Fills the variables of an update endpoint by plain text substitution, without parsing the URL.
// expand_endpoint_url encodes the version once, then runs replace_all over one string for each
// spelling of each placeholder. The %7B and %7D spellings cover a URL whose braces were already
// percent-encoded when it was serialized.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Steps over the inserted text, so a replacement that itself contains `from` cannot loop
    // forever.
    at += to.size();
  }
}

}  // namespace

std::string encode_version_for_url(std::string_view version) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(version.size());
  for (char c : version) {
    // Where char is signed, 0xC3 would be negative and `byte >> 4` would index before the start of
    // `hex`.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x1F || byte == 0x7F || byte == '+' || byte >= 0x80) {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

std::string expand_endpoint_url(std::string_view endpoint_href, const EndpointVariables& variables) {
  // Named, because the table below holds only views of it.
  const std::string version = encode_version_for_url(variables.current_version);
  const std::array<std::pair<std::string_view, std::string_view>, 8> replacements{{
      {"%7B%7Bcurrent_version%7D%7D", version},
      {"%7B%7Btarget%7D%7D", variables.target},
      {"%7B%7Barch%7D%7D", variables.arch},
      {"%7B%7Bbundle_type%7D%7D", variables.bundle_type},
      {"{{current_version}}", version},
      {"{{target}}", variables.target},
      {"{{arch}}", variables.arch},
      {"{{bundle_type}}", variables.bundle_type},
  }};
  std::string url(endpoint_href);
  for (const auto& [from, to] : replacements) replace_all(url, from, to);
  return url;
}

}  // namespace quillbox::update
