// SPDX-License-Identifier: MIT
#include "base/minisign.hpp"

#include "base/base64.hpp"

#include <algorithm>
#include <cstring>

namespace quillbox::base {
namespace {

// Turns the text of key and signature files into fixed-size structs and checks messages against
// them. Both parsers split the text into lines, decode the base64, check the decoded length and
// then cut the fields out at fixed offsets. Verification compares the key ids, then checks the
// message signature, then the global signature that ties the trusted comment to it. It runs either
// in one call or as start, update for each chunk in order, and finish; both forms use the same
// helpers and report the same errors.
constexpr std::string_view trusted_comment_prefix = "trusted comment: ";
// Key and signature lines both begin with two algorithm bytes and the 8-byte key id, so the
// payload starts at offset 10 and the totals are 42 and 74 bytes.
constexpr std::size_t key_line_size = 2 + 8 + 32;
constexpr std::size_t signature_line_size = 2 + 8 + 64;
constexpr std::size_t global_signature_size = 64;

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  auto decoded = base64_decode(text);
  if (!decoded) return std::nullopt;
  return std::move(*decoded);
}

// Splits at LF and drops one CR before each LF. A final line without LF still counts; the empty
// remainder after a final LF does not.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto lf = text.find('\n');
    // Without an LF, lf is npos and substr takes all that is left, so the last line needs no
    // special case.
    std::string_view line = text.substr(0, lf);
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

unexpected<error> invalid_encoding() { return fail(std::string(minisign_invalid_encoding_text)); }
unexpected<error> unsupported_algorithm() { return fail(std::string(minisign_unsupported_algorithm_text)); }
unexpected<error> verification_failed() { return fail(std::string(minisign_verification_failed_text)); }

// Does no bounds check: the caller must already know that offset + N fits in `bytes`. The parsers
// ensure this by testing the exact decoded size first.
template <std::size_t N>
std::array<std::uint8_t, N> take(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::array<std::uint8_t, N> out{};
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), N, out.begin());
  return out;
}

std::span<const std::byte> as_byte_span(const std::array<std::uint8_t, 64>& digest) {
  return std::as_bytes(std::span(digest));
}

// The signed data is the 64 signature bytes followed directly by the comment without its prefix,
// so the comment "abc" gives 67 bytes. A comment moved over from another signature therefore does
// not verify.
bool verify_global(const MinisignPublicKey& key, const MinisignSignature& signature) {
  std::vector<std::byte> signed_part(signature.signature.size() + signature.trusted_comment.size());
  std::memcpy(signed_part.data(), signature.signature.data(), signature.signature.size());
  std::memcpy(signed_part.data() + signature.signature.size(), signature.trusted_comment.data(),
              signature.trusted_comment.size());
  return ed25519_verify(key.key, signed_part, signature.global_signature);
}

result<void> check_key_id(const MinisignPublicKey& key, const MinisignSignature& signature) {
  if (key.key_id != signature.key_id) return fail(std::string(minisign_key_mismatch_text));
  return {};
}

}  // namespace

result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text) {
  const auto lines = split_lines(file_text);
  if (lines.size() < 2) return invalid_encoding();
  const auto bytes = decode_base64(lines[1]);
  if (!bytes) return invalid_encoding();
  // The size test must stay first: it stops the evaluation before bytes 0 and 1 are read from a
  // shorter, perhaps empty, result. Either letter case is accepted and not recorded, because the
  // signature decides which algorithm is used.
  if (bytes->size() != key_line_size || (*bytes)[0] != 'E' || ((*bytes)[1] != 'd' && (*bytes)[1] != 'D')) {
    return unsupported_algorithm();
  }
  MinisignPublicKey key;
  key.key_id = take<8>(*bytes, 2);
  key.key = take<32>(*bytes, 10);
  return key;
}

result<MinisignSignature> parse_minisign_signature(std::string_view file_text) {
  const auto lines = split_lines(file_text);
  if (lines.size() < 4) return invalid_encoding();
  const auto signature_bytes = decode_base64(lines[1]);
  // This exact length is what keeps the two algorithm bytes and the fields at offsets 2 and 10
  // within bounds further down.
  if (!signature_bytes || signature_bytes->size() != signature_line_size) return invalid_encoding();
  if (!lines[2].starts_with(trusted_comment_prefix)) return invalid_encoding();
  const auto global_bytes = decode_base64(lines[3]);
  if (!global_bytes || global_bytes->size() != global_signature_size) return invalid_encoding();

  MinisignSignature signature;
  const auto b0 = (*signature_bytes)[0];
  const auto b1 = (*signature_bytes)[1];
  if (b0 == 'E' && b1 == 'd') {
    signature.algorithm = MinisignAlgorithm::legacy;
  } else if (b0 == 'E' && b1 == 'D') {
    signature.algorithm = MinisignAlgorithm::prehashed;
  } else {
    return unsupported_algorithm();
  }
  signature.key_id = take<8>(*signature_bytes, 2);
  signature.signature = take<64>(*signature_bytes, 10);
  signature.trusted_comment = std::string(lines[2].substr(trusted_comment_prefix.size()));
  signature.global_signature = take<64>(*global_bytes, 0);
  return signature;
}

result<void> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                             std::span<const std::byte> message) {
  // A matching id proves nothing about the message; testing it first lets a wrong key be reported
  // as such instead of as a failed signature.
  if (auto checked = check_key_id(key, signature); !checked) return checked;
  bool valid = false;
  if (signature.algorithm == MinisignAlgorithm::prehashed) {
    const auto digest = Blake2b512::hash(message);
    valid = ed25519_verify(key.key, as_byte_span(digest), signature.signature);
  } else {
    valid = ed25519_verify(key.key, message, signature.signature);
  }
  // Both signatures must hold, and they share one error, so a caller cannot tell which of them
  // failed.
  if (!valid || !verify_global(key, signature)) return verification_failed();
  return {};
}

MinisignVerifier::MinisignVerifier(const MinisignPublicKey& key, const MinisignSignature& signature)
    : m_key(key), m_signature(signature) {
  // From here on, whether m_hasher holds a value is the mode switch that update() and finish()
  // test, so it must be set before the first chunk.
  if (signature.algorithm == MinisignAlgorithm::prehashed) m_hasher.emplace();
}

result<MinisignVerifier> MinisignVerifier::start(const MinisignPublicKey& key, const MinisignSignature& signature) {
  if (auto checked = check_key_id(key, signature); !checked) return unexpected(std::move(checked).error());
  return MinisignVerifier(key, signature);
}

void MinisignVerifier::update(std::span<const std::byte> chunk) {
  if (m_hasher) {
    m_hasher->update(chunk);
  } else {
    m_message.insert(m_message.end(), chunk.begin(), chunk.end());
  }
}

result<void> MinisignVerifier::finish() {
  bool valid = false;
  if (m_hasher) {
    const auto digest = m_hasher->finish();
    valid = ed25519_verify(m_key.key, as_byte_span(digest), m_signature.signature);
  } else {
    valid = ed25519_verify(m_key.key, m_message, m_signature.signature);
    // The kept message is dropped here, so a second call would check the signature against empty
    // data.
    m_message = {};
  }
  if (!valid || !verify_global(m_key, m_signature)) return verification_failed();
  return {};
}

}  // namespace quillbox::base
