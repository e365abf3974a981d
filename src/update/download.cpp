// SPDX-License-Identifier: MIT
#include "update/download.hpp"

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "update/signature_verification.hpp"
#include "update/update_http.hpp"

namespace quillbox::update {
namespace {

std::string status_failure_text(int status) {
  const auto reason = base::standard_reason_phrase(status);
  return "Download request failed with status: " + std::to_string(status) + " " +
         std::string(reason ? *reason : "<unknown status code>");
}

// Clearer than the HTTP client's body text: the user learns why the update stopped.
UpdateError too_large_failure(std::uint64_t limit) {
  return UpdateError::network("Download refused: the package is larger than the limit of " + std::to_string(limit) +
                              " bytes");
}

}  // namespace

UpdateResult<std::vector<std::byte>> download(const UpdateInfo& update, const DownloadProgress& progress) {
  auto request = make_update_request(update.settings, update.download_url.href(),
                                     with_default_accept(update.settings.headers, "application/octet-stream"));
  if (!request) return update_failure(std::move(request).error());
  const std::uint64_t limit = update.settings.max_package_bytes;
  request->max_body_bytes = limit;
  auto client = make_update_http_client(update.settings);
  if (!client) return update_failure(std::move(client).error());

  auto response = (*client)->get(*request);
  if (!response) return update_failure(UpdateError::http_client(response.error().text()));
  if (!response->is_success()) return update_failure(UpdateError::network(status_failure_text(response->status())));

  const auto total = base::announced_content_length(response->headers());
  if (total && *total > limit) return update_failure(too_large_failure(limit));
  StreamingSignatureCheck check(update.signature, update.settings.pubkey, update.version);
  std::vector<std::byte> buffer;
  // Room for the announced size up front, so a large package is never copied while it grows (a
  // doubling vector peaks at twice the package). A server that announces more than it sends costs
  // address space only, and the package limit above keeps a wild figure from costing even that.
  if (total) {
    try {
      buffer.reserve(static_cast<std::size_t>(*total));
    } catch (const std::bad_alloc&) {
      // Growing as the bytes arrive still works, only with more copying.
    }
  }
  auto read = response->read_body([&](std::span<const std::byte> chunk) {
    if (progress.on_chunk) progress.on_chunk(chunk.size(), total);
    buffer.insert(buffer.end(), chunk.begin(), chunk.end());
    check.update(chunk);
    return true;
  });
  if (!read) {
    if (read.error().failure == base::HttpFailure::too_large) return update_failure(too_large_failure(limit));
    return update_failure(UpdateError::http_client(read.error().text()));
  }
  if (progress.on_finished) progress.on_finished();

  auto verified = check.finish(buffer);
  if (!verified) return update_failure(std::move(verified).error());
  return buffer;
}

}  // namespace quillbox::update
