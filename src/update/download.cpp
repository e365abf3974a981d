// SPDX-License-Identifier: MIT
#include "update/download.hpp"

#include <utility>

#include "update/signature_verification.hpp"
#include "update/update_http.hpp"

namespace quillbox::update {
namespace {

std::string status_failure_text(int status) {
  const auto reason = base::standard_reason_phrase(status);
  return "Download request failed with status: " + std::to_string(status) + " " +
         std::string(reason ? *reason : "<unknown status code>");
}

}  // namespace

UpdateResult<std::vector<std::byte>> download(const UpdateInfo& update, const DownloadProgress& progress) {
  auto request = make_update_request(update.settings, update.download_url.href(),
                                     with_default_accept(update.settings.headers, "application/octet-stream"));
  if (!request) return update_failure(std::move(request).error());
  auto client = make_update_http_client(update.settings);
  if (!client) return update_failure(std::move(client).error());

  auto response = (*client)->get(*request);
  if (!response) return update_failure(UpdateError::http_client(response.error().text()));
  if (!response->is_success()) return update_failure(UpdateError::network(status_failure_text(response->status())));

  const auto total = base::announced_content_length(response->headers());
  StreamingSignatureCheck check(update.signature, update.settings.pubkey);
  // Grows as chunks arrive: the announced total is only reported, never trusted for allocation.
  std::vector<std::byte> buffer;
  auto read = response->read_body([&](std::span<const std::byte> chunk) {
    if (progress.on_chunk) progress.on_chunk(chunk.size(), total);
    buffer.insert(buffer.end(), chunk.begin(), chunk.end());
    check.update(chunk);
    return true;
  });
  if (!read) return update_failure(UpdateError::http_client(read.error().text()));
  if (progress.on_finished) progress.on_finished();

  auto verified = check.finish(buffer);
  if (!verified) return update_failure(std::move(verified).error());
  return buffer;
}

}  // namespace quillbox::update
