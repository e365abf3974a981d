// SPDX-License-Identifier: MIT
#pragma once
// Proof that the maker signed a downloaded package: minisign signatures checked against the
// public key built into the program.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/minisign.hpp"
#include "update/update_error.hpp"

namespace quillbox::update {

// Checks `data` against `signature_b64` (base64 of a minisign signature file) and `pubkey_b64`
// (base64 of a minisign public-key file). Fails with base64 (not canonical base64),
// signature_text (decoded bytes not UTF-8) or signature (malformed, other key, no match).
// With `release_version` (the version the manifest lists), a signature whose trusted comment
// names another "version:" fails as not matching: the server cannot relabel an older signed
// package as newer. Build metadata and leading "v"s do not make another version; a "version:"
// that is no version fails as signature_text. A comment without that field is not examined.
// Thread: any.
UpdateResult<void> verify_signature(std::span<const std::byte> data, std::string_view signature_b64,
                                    std::string_view pubkey_b64,
                                    std::optional<std::string_view> release_version = std::nullopt);

// The same check fed chunk by chunk while a download arrives, so that a prehashed signature costs
// nothing after the last byte. finish() reports exactly what verify_signature would report for the
// whole data. Thread: one thread at a time.
class StreamingSignatureCheck {
 public:
  StreamingSignatureCheck(std::string signature_b64, std::string pubkey_b64,
                          std::optional<std::string> release_version = std::nullopt);

  void update(std::span<const std::byte> chunk);
  // Whether update() feeds a check at all; without it, finish() checks `whole` in one go.
  bool streams() const noexcept { return m_verifier.has_value(); }
  // `whole` is the complete data, needed when the signature could not be checked as a stream
  // (legacy signatures, or input that fails and must report its failure).
  UpdateResult<void> finish(std::span<const std::byte> whole);

 private:
  std::string m_signature_b64;
  std::string m_pubkey_b64;
  std::optional<std::string> m_release_version;
  std::optional<base::MinisignVerifier> m_verifier;
  std::string m_trusted_comment;
};

}  // namespace quillbox::update
