// SPDX-License-Identifier: MIT
#include "update/signature_verification.hpp"

#include <utility>

#include "base/base64.hpp"
#include "base/minisign_trusted_comment.hpp"
#include "base/semver.hpp"
#include "base/utf8.hpp"

namespace quillbox::update {
namespace {

// Outer base64, then the decoded text must be UTF-8.
UpdateResult<std::string> decode_minisign_text(std::string_view b64) {
  auto decoded = base::base64_decode_to_string(b64);
  if (!decoded) return update_failure(UpdateError::base64(decoded.error().text));
  // Text that sanitising would alter is rejected rather than repaired. The failure carries the
  // base64 as given, not the decoded bytes.
  if (base::utf8_sanitize(*decoded) != *decoded) return update_failure(UpdateError::signature_text(std::string(b64)));
  return std::move(*decoded);
}

struct ParsedPair {
  base::MinisignPublicKey key;
  base::MinisignSignature signature;
};

// Decodes and parses the key before the signature, so when both are bad the key's failure is the
// one reported.
UpdateResult<ParsedPair> parse_pair(std::string_view signature_b64, std::string_view pubkey_b64) {
  auto key_text = decode_minisign_text(pubkey_b64);
  if (!key_text) return update_failure(std::move(key_text).error());
  auto key = base::parse_minisign_public_key(*key_text);
  if (!key) return update_failure(UpdateError::signature(key.error().text));
  auto signature_text = decode_minisign_text(signature_b64);
  if (!signature_text) return update_failure(std::move(signature_text).error());
  auto signature = base::parse_minisign_signature(*signature_text);
  if (!signature) return update_failure(UpdateError::signature(signature.error().text));
  return ParsedPair{*key, std::move(*signature)};
}

// Runs only on a verified comment, so the field is the maker's word. Versions are equal when
// Semantic Versioning says they name the same release: build metadata does not count, leading
// "v"s are skipped as in the manifest. A value that is no version is a malformed signature
// text, not a mismatch.
UpdateResult<void> check_signed_version(std::string_view signature_b64, std::string_view trusted_comment,
                                        std::optional<std::string_view> release_version) {
  if (!release_version) return {};
  auto signed_version = base::trusted_comment_field(trusted_comment, "version");
  if (!signed_version) return {};
  while (signed_version->starts_with('v')) signed_version->remove_prefix(1);
  const auto signed_parsed = base::SemVer::parse(*signed_version);
  if (!signed_parsed) return update_failure(UpdateError::signature_text(std::string(signature_b64)));
  std::string_view listed = *release_version;
  while (listed.starts_with('v')) listed.remove_prefix(1);
  const auto release_parsed = base::SemVer::parse(listed);
  const auto same_release = [](const base::SemVer& a, const base::SemVer& b) {
    return a.major == b.major && a.minor == b.minor && a.patch == b.patch && a.pre == b.pre;
  };
  if (!release_parsed || !same_release(*signed_parsed, *release_parsed)) {
    return update_failure(UpdateError::signature(std::string(base::minisign_verification_failed_text)));
  }
  return {};
}

}  // namespace

UpdateResult<void> verify_signature(std::span<const std::byte> data, std::string_view signature_b64,
                                    std::string_view pubkey_b64, std::optional<std::string_view> release_version) {
  auto pair = parse_pair(signature_b64, pubkey_b64);
  if (!pair) return update_failure(std::move(pair).error());
  auto verified = base::verify_minisign(pair->key, pair->signature, data);
  if (!verified) return update_failure(UpdateError::signature(verified.error().text));
  return check_signed_version(signature_b64, pair->signature.trusted_comment, release_version);
}

StreamingSignatureCheck::StreamingSignatureCheck(std::string signature_b64, std::string pubkey_b64,
                                                 std::optional<std::string> release_version)
    : m_signature_b64(std::move(signature_b64)),
      m_pubkey_b64(std::move(pubkey_b64)),
      m_release_version(std::move(release_version)) {
  // Only a well-formed prehashed pair is streamed; everything else (legacy signatures keep the
  // whole message anyway) is checked at the end, so failures surface after the download as well.
  auto pair = parse_pair(m_signature_b64, m_pubkey_b64);
  // Leaving the verifier empty is the signal for finish() to run the whole check. A parse failure
  // is dropped here and arises again there from the stored texts.
  if (!pair || pair->signature.algorithm != base::MinisignAlgorithm::prehashed) return;
  auto verifier = base::MinisignVerifier::start(pair->key, pair->signature);
  if (!verifier) return;
  m_verifier.emplace(std::move(*verifier));
  // Copied because the pair ends with the constructor; it is read only after the verifier has
  // succeeded.
  m_trusted_comment = pair->signature.trusted_comment;
}

// Without a verifier the chunk is ignored, since finish() then reads the complete data instead.
void StreamingSignatureCheck::update(std::span<const std::byte> chunk) {
  if (m_verifier) m_verifier->update(chunk);
}

UpdateResult<void> StreamingSignatureCheck::finish(std::span<const std::byte> whole) {
  if (!m_verifier) return verify_signature(whole, m_signature_b64, m_pubkey_b64, m_release_version);
  auto verified = m_verifier->finish();
  m_verifier.reset();
  if (!verified) return update_failure(UpdateError::signature(verified.error().text));
  return check_signed_version(m_signature_b64, m_trusted_comment, m_release_version);
}

}  // namespace quillbox::update
