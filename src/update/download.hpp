// SPDX-License-Identifier: MIT
#pragma once
// Fetching a found update's package into memory and proving its signature.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include "update/package_bytes.hpp"

#include "update/update_error.hpp"
#include "update/update_info.hpp"

namespace quillbox::update {

// Called on the downloading thread, in order, never concurrently.
struct DownloadProgress {
  // The byte count of the chunk just received and the total the server announced (the same for
  // every chunk of one download; absent without a usable Content-Length).
  std::function<void(std::uint64_t chunk_length, std::optional<std::uint64_t> total)> on_chunk;
  // Once, after the last chunk and before the signature is checked.
  std::function<void()> on_finished;
};

// GETs the package (Accept: application/octet-stream unless the extra headers name one), streams
// it into one buffer and verifies it against the update's signature and public key. Fails with an
// HTTP-client error (request or body), a network error for a non-2xx status or for a package
// above the settings' max_package_bytes (default_max_package_bytes, 1 GiB; an announced length
// above it is refused before anything is read), or the verification error; nothing is
// kept on failure. Blocks on the network. Thread: any.
UpdateResult<PackageBytes> download(const UpdateInfo& update, const DownloadProgress& progress);

}  // namespace quillbox::update
