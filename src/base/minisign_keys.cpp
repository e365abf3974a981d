// SPDX-License-Identifier: MIT
#include "base/minisign_keys.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/base64.hpp"
#include "base/crypto_signing.hpp"
#include "base/random_bytes.hpp"

namespace quillbox::base {
namespace {

// sig_alg, kdf_alg, chk_alg, salt, ops, mem, then the part that may be encrypted:
// key id, secret key, BLAKE2b-256 checksum.
constexpr std::size_t salt_offset = 6;
// Each offset is the end of the field before it: salt at 6, ops at 38, mem at 46, the sealed part
// at 54. With 8 + 64 + 32 = 104 sealed bytes the whole is 158, the one decoded size that
// decode_secret_line accepts.
constexpr std::size_t ops_offset = salt_offset + 32;
constexpr std::size_t mem_offset = ops_offset + 8;
constexpr std::size_t sealed_offset = mem_offset + 8;
constexpr std::size_t sealed_size = 8 + 64 + 32;
constexpr std::size_t secret_file_size = sealed_offset + sealed_size;

using SecretBytes = std::array<std::uint8_t, secret_file_size>;

// Wipes itself, so no copy of the key lingers on the heap or stack after use.
struct Wiped {
  SecretBytes bytes{};
  Wiped() = default;
  // Not copyable, so the secret stays in the one array that the destructor clears on each return
  // path, early errors included.
  Wiped(const Wiped&) = delete;
  Wiped& operator=(const Wiped&) = delete;
  ~Wiped() { sodium_memzero(bytes.data(), bytes.size()); }
};

// Splits at LF and drops a CR before it. The views point into text, which must outlive them. Empty
// lines are kept, but a final LF adds none: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

// Writes the lowest byte first whatever the host's byte order, so 0x0102 becomes 02 01 and six
// zeros. load_le64 is the inverse.
void store_le64(std::uint8_t* out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t load_le64(const std::uint8_t* in) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}

// Hashes "Ed", the key id and the 64-byte key, 74 bytes in this order. Formatting and parsing both
// rely on it, so a change here would make existing files fail their check.
std::array<std::uint8_t, 32> checksum_of(const MinisignSecretKey& key) {
  std::array<std::uint8_t, 2 + 8 + 64> input{'E', 'd'};
  std::copy(key.key_id.begin(), key.key_id.end(), input.begin() + 2);
  std::copy(key.key.begin(), key.key.end(), input.begin() + 10);
  auto digest = blake2b_256(std::as_bytes(std::span(input)));
  // The buffer holds a full copy of the secret key and is cleared once hashed.
  sodium_memzero(input.data(), input.size());
  return digest;
}

// Seals and unseals alike, as a second XOR with the same scrypt output restores the bytes. The
// salt is read from bytes, so it must be in place before the call. Only the part from
// sealed_offset on changes, and a failed derivation changes nothing.
result<void> xor_with_stream(SecretBytes& bytes, std::string_view password, std::uint64_t ops, std::uint64_t memory) {
  std::array<std::uint8_t, sealed_size> stream{};
  std::array<std::uint8_t, 32> salt{};
  std::copy_n(bytes.begin() + salt_offset, 32, salt.begin());
  if (auto derived = scrypt_derive(stream, password, salt, ops, memory); !derived) return derived;
  for (std::size_t i = 0; i < sealed_size; ++i) bytes[sealed_offset + i] ^= stream[i];
  sodium_memzero(stream.data(), stream.size());
  return {};
}

unexpected<error> invalid_key_encoding() { return fail(std::string(minisign_invalid_encoding_text)); }

// Reads the second line only; the first must exist but is not examined. On an algorithm error out
// already holds the decoded bytes, so callers pass the array of a Wiped.
result<void> decode_secret_line(std::string_view file_text, SecretBytes& out) {
  const auto lines = lines_of(file_text);
  if (lines.size() < 2) return invalid_key_encoding();
  auto decoded = base64_decode(lines[1]);
  // The size must match before the copy, since out has a fixed length.
  if (!decoded || decoded->size() != secret_file_size) return invalid_key_encoding();
  std::copy(decoded->begin(), decoded->end(), out.begin());
  sodium_memzero(decoded->data(), decoded->size());
  if (out[0] != 'E' || out[1] != 'd' || out[4] != 'B' || out[5] != '2') {
    return fail(std::string(minisign_unsupported_algorithm_text));
  }
  // Two zero bytes mark a plain key and "Sc" one sealed with scrypt. Mixtures such as 'S' and 0
  // are refused, so callers can tell the two forms apart by byte 2 alone.
  const bool plain = out[2] == 0 && out[3] == 0;
  const bool scrypt = out[2] == 'S' && out[3] == 'c';
  if (!plain && !scrypt) return fail(std::string(minisign_unsupported_algorithm_text));
  return {};
}

}  // namespace

// The last 32 bytes of the 64-byte secret key are its public key, so this is a copy and needs no
// curve arithmetic.
MinisignPublicKey MinisignSecretKey::public_key() const {
  MinisignPublicKey out;
  out.key_id = key_id;
  std::copy_n(key.begin() + 32, 32, out.key.begin());
  return out;
}

MinisignSecretKey generate_minisign_key() {
  auto pair = ed25519_generate();
  MinisignSecretKey key;
  key.key = pair.secret_key;
  sodium_memzero(pair.secret_key.data(), pair.secret_key.size());
  // The id is random, not derived from the key. With no result type to carry a failure, a failing
  // random source ends in an exception.
  if (auto filled = fill_random(std::as_writable_bytes(std::span(key.key_id))); !filled) {
    throw std::runtime_error("no random source for the key id");
  }
  return key;
}

// Sixteen uppercase hex digits: the bytes 01 02 03 04 05 06 07 08 read "0807060504030201".
std::string minisign_key_id_text(const MinisignKeyId& id) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  // The id is stored little-endian and shown most significant byte first.
  for (auto it = id.rbegin(); it != id.rend(); ++it) {  // NOLINT(modernize-loop-convert): reversed
    text += digits[*it >> 4];
    text += digits[*it & 0x0F];
  }
  return text;
}

std::string format_minisign_public_key(const MinisignPublicKey& key) {
  // 2 + 8 + 32 = 42 bytes. The id in the comment line is for people; the base64 line carries its
  // own copy.
  std::array<std::uint8_t, 42> line{'E', 'd'};
  std::copy(key.key_id.begin(), key.key_id.end(), line.begin() + 2);
  std::copy(key.key.begin(), key.key.end(), line.begin() + 10);
  return "untrusted comment: minisign public key " + minisign_key_id_text(key.key_id) + "\n" + base64_encode(line) +
         "\n";
}

result<std::string> format_minisign_secret_key(const MinisignSecretKey& key, std::optional<std::string_view> password,
                                               const MinisignKdfLimits& limits) {
  // Starts as zeros, so without a password the kdf_alg, salt, ops and mem fields stay zero, which
  // marks the key as plain.
  Wiped file;
  auto& bytes = file.bytes;
  bytes[0] = 'E';
  bytes[1] = 'd';
  bytes[4] = 'B';
  bytes[5] = '2';
  std::copy(key.key_id.begin(), key.key_id.end(), bytes.begin() + sealed_offset);
  std::copy(key.key.begin(), key.key.end(), bytes.begin() + sealed_offset + 8);
  // Taken before sealing and then sealed with the key, because parsing compares it after
  // decryption.
  const auto checksum = checksum_of(key);
  std::copy(checksum.begin(), checksum.end(), bytes.begin() + sealed_offset + 8 + 64);
  // Tests whether a password was given, not its length: an empty one still takes the encrypted
  // path.
  if (password) {
    bytes[2] = 'S';
    bytes[3] = 'c';
    if (auto filled = fill_random(std::as_writable_bytes(std::span(bytes).subspan(salt_offset, 32))); !filled) {
      return unexpected(std::move(filled).error());
    }
    // The limits are stored unsealed next to the salt, since parsing needs the same values to
    // derive the same stream.
    store_le64(bytes.data() + ops_offset, limits.ops);
    store_le64(bytes.data() + mem_offset, limits.memory);
    if (auto sealed = xor_with_stream(bytes, *password, limits.ops, limits.memory); !sealed) {
      return unexpected(std::move(sealed).error());
    }
  }
  const auto comment = password ? "minisign encrypted secret key" : "minisign secret key";
  return std::string("untrusted comment: ") + comment + "\n" + base64_encode(bytes) + "\n";
}

// Needs no password, as kdf_alg lies before the sealed part. The line is decoded and checked in
// full, so a malformed file gives an error and not false.
result<bool> minisign_secret_key_encrypted(std::string_view file_text) {
  Wiped file;
  if (auto decoded = decode_secret_line(file_text, file.bytes); !decoded) return unexpected(std::move(decoded).error());
  return file.bytes[2] == 'S';
}

result<MinisignSecretKey> parse_minisign_secret_key(std::string_view file_text,
                                                    std::optional<std::string_view> password) {
  Wiped file;
  auto& bytes = file.bytes;
  if (auto decoded = decode_secret_line(file_text, bytes); !decoded) return unexpected(std::move(decoded).error());
  if (bytes[2] == 'S') {
    // A missing password gets the same text as a wrong one; minisign_secret_key_encrypted tells
    // beforehand whether one is needed.
    if (!password) return fail(std::string(minisign_wrong_password_text));
    const auto ops = load_le64(bytes.data() + ops_offset);
    const auto memory = load_le64(bytes.data() + mem_offset);
    // The figure comes from the file, so it is held to the limit before scrypt is asked to work
    // with that much memory.
    if (memory > minisign_max_kdf_memory) {
      return fail("The key's password stretching asks for more memory than allowed");
    }
    if (auto opened = xor_with_stream(bytes, *password, ops, memory); !opened)
      return unexpected(std::move(opened).error());
  }
  MinisignSecretKey key;
  std::copy_n(bytes.begin() + sealed_offset, 8, key.key_id.begin());
  std::copy_n(bytes.begin() + sealed_offset + 8, 64, key.key.begin());
  // Computed from the id and key as they stand after unsealing, then compared with the stored copy
  // that was unsealed along with them.
  const auto checksum = checksum_of(key);
  const auto* stored = bytes.data() + sealed_offset + 8 + 64;
  // minisign leaves the checksum of an unencrypted key zero; the public half is checked below.
  const bool unchecked = bytes[2] == 0 && std::all_of(stored, stored + checksum.size(), [](auto b) { return b == 0; });
  // A wrong password decrypts to noise; the checksum is the only way to tell.
  if (!unchecked && sodium_memcmp(checksum.data(), stored, checksum.size()) != 0) {
    sodium_memzero(key.key.data(), key.key.size());
    return fail(std::string(minisign_wrong_password_text));
  }
  // Compares the public key obtained from the secret key with the half stored beside it. For a
  // plain key whose checksum is zero, this is the check that notices a key whose halves do not
  // belong together.
  const auto derived_public = ed25519_public_of(key.key);
  if (!std::equal(derived_public.begin(), derived_public.end(), key.key.begin() + 32)) return invalid_key_encoding();
  return key;
}

}  // namespace quillbox::base
