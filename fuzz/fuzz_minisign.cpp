// SPDX-License-Identifier: MIT
// The minisign public-key and signature parsers. The first input byte picks which one reads the
// rest; a parsed key and signature pair is also run through verification.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/base64.hpp"
#include "base/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillbox::base;
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  if ((selector & 1) == 0) {
    (void)parse_minisign_public_key(text);
    // Key files usually arrive base64-encoded as a whole (the updater's "pubkey" setting).
    if (auto decoded = base64_decode_to_string(text)) (void)parse_minisign_public_key(*decoded);
    return 0;
  }

  auto signature = parse_minisign_signature(text);
  if (!signature) return 0;
  // Verification with a key of the same id reaches the crypto; the message is the input itself.
  MinisignPublicKey key;
  key.key_id = signature->key_id;
  const auto message = std::as_bytes(std::span(data, size));
  if (verify_minisign(key, *signature, message)) __builtin_trap();  // an all-zero key verifies nothing
  if (auto verifier = MinisignVerifier::start(key, *signature)) {
    verifier->update(message.first(message.size() / 2));
    verifier->update(message.subspan(message.size() / 2));
    if (verifier->finish()) __builtin_trap();
  }
  return 0;
}
