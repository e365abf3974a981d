// SPDX-License-Identifier: MIT
#include "base/minisign_signing.hpp"

#include <algorithm>
#include <vector>

#include "base/base64.hpp"
#include "base/crypto.hpp"
#include "base/crypto_signing.hpp"

namespace quillbox::base {

// Builds a minisign signature in two layers and writes it out as text. The first Ed25519 signature
// covers the message or its BLAKE2b-512 digest; the second covers the first signature followed by
// the trusted comment, so it has to be made last. The filled MinisignSignature then goes to
// format_minisign_signature, which does the base64 and the line layout and signs nothing itself.
result<MinisignSignature> sign_minisign(const MinisignSecretKey& key, std::span<const std::byte> message,
                                        std::string_view trusted_comment, MinisignAlgorithm algorithm) {
  // A line break would let the comment end early and smuggle in lines a reader takes as its own.
  if (trusted_comment.find_first_of("\r\n") != std::string_view::npos) {
    return fail("a trusted comment must be one line");
  }
  MinisignSignature signature;
  signature.algorithm = algorithm;
  signature.key_id = key.key_id;
  if (algorithm == MinisignAlgorithm::prehashed) {
    const auto digest = Blake2b512::hash(message);
    signature.signature = ed25519_sign(key.key, std::as_bytes(std::span(digest)));
  } else {
    signature.signature = ed25519_sign(key.key, message);
  }
  signature.trusted_comment = std::string(trusted_comment);
  // Joining the signature and the comment ties them together: a comment moved to another signature
  // no longer matches global_signature.
  std::vector<std::byte> global(signature.signature.size() + trusted_comment.size());
  std::copy_n(reinterpret_cast<const std::byte*>(signature.signature.data()), signature.signature.size(),
              global.begin());
  std::copy_n(reinterpret_cast<const std::byte*>(trusted_comment.data()), trusted_comment.size(),
              global.begin() + static_cast<std::ptrdiff_t>(signature.signature.size()));
  signature.global_signature = ed25519_sign(key.key, global);
  return signature;
}

std::string format_minisign_signature(const MinisignSignature& signature, std::string_view untrusted_comment) {
  // 74 bytes: two for the algorithm, eight for the key id at offset 2, and 64 for the signature at
  // offset 10. The algorithm letters tell a reader whether to hash the message before checking it.
  std::array<std::uint8_t, 74> line{
      'E', signature.algorithm == MinisignAlgorithm::prehashed ? std::uint8_t{'D'} : std::uint8_t{'d'}};
  std::copy(signature.key_id.begin(), signature.key_id.end(), line.begin() + 2);
  std::copy(signature.signature.begin(), signature.signature.end(), line.begin() + 10);
  return "untrusted comment: " + std::string(untrusted_comment) + "\n" + base64_encode(line) + "\n" +
         "trusted comment: " + signature.trusted_comment + "\n" + base64_encode(signature.global_signature) + "\n";
}

}  // namespace quillbox::base
