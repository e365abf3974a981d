// SPDX-License-Identifier: MIT
#pragma once
// Making minisign signatures and writing their files.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/minisign.hpp"
#include "base/minisign_keys.hpp"
#include "base/result.hpp"

namespace quillbox::base {

// Signs `message` ("ED" over its BLAKE2b-512 digest, or legacy "Ed" over the bytes) and the
// trusted comment with it. The comment is one line: a CR or LF in it fails. Thread: any.
result<MinisignSignature> sign_minisign(const MinisignSecretKey& key, std::span<const std::byte> message,
                                        std::string_view trusted_comment,
                                        MinisignAlgorithm algorithm = MinisignAlgorithm::prehashed);

// The signature file's four lines, each ended by LF. Thread: any.
std::string format_minisign_signature(const MinisignSignature& signature, std::string_view untrusted_comment);

}  // namespace quillbox::base
