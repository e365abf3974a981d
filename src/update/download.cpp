// SPDX-License-Identifier: MIT
#include "update/download.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "update/package_receiver.hpp"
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

UpdateResult<PackageBytes> download(const UpdateInfo& update, const DownloadProgress& progress) {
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
  // The announced figure is only reported: the buffer grows with what actually arrives, so a
  // server that announces a gigabyte and sends a kilobyte costs a kilobyte. The signature's hash
  // follows the bytes on a thread of its own, so that it costs little time after the last one.
  PackageReceiver receiver(check);
  std::optional<std::string> out_of_memory;
  auto read = response->read_body([&](std::span<const std::byte> chunk) {
    if (progress.on_chunk) progress.on_chunk(chunk.size(), total);
    if (auto appended = receiver.append(chunk, static_cast<std::size_t>(limit)); !appended) {
      out_of_memory = appended.error().text;
      return false;
    }
    return true;
  });
  if (out_of_memory) return update_failure(UpdateError::http_client(*out_of_memory));
  if (!read) {
    if (read.error().failure == base::HttpFailure::too_large) return update_failure(too_large_failure(limit));
    return update_failure(UpdateError::http_client(read.error().text()));
  }
  if (progress.on_finished) progress.on_finished();

  PackageBytes buffer = receiver.finish();
  auto verified = check.finish(buffer);
  if (!verified) return update_failure(std::move(verified).error());
  return buffer;
}

}  // namespace quillbox::update
