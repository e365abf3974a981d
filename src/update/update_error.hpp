// SPDX-License-Identifier: MIT
#pragma once
// The update client's failure kinds and the display texts that the start-up routine prints and
// the page commands answer with.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace quillbox::update {

enum class UpdateErrorKind {
  no_endpoints,
  io,
  version_syntax,
  json,
  no_release,
  unsupported_architecture,
  unsupported_os,
  no_executable_folder,
  url_syntax,
  http_client,
  target_not_found,
  no_fallback_target,
  network,
  signature,
  base64,
  signature_text,
  archive,
  temp_folder_other_volume,
  no_installer_in_archive,
  temp_folder,
  authentication,
  debian_package_install,
  package_install,
  invalid_installer_format,
  http_protocol,
  invalid_header_value,
  invalid_header_name,
  date_format,
  insecure_endpoint,
  application,
};

// One failure of the update client. `detail` carries the variable part: the wrapped message for
// kinds that pass another layer's message through, the key for target_not_found, the candidate
// keys for no_fallback_target, the signature text for signature_text. Thread: any (a value).
class UpdateError {
 public:
  UpdateError() = default;
  UpdateError(UpdateErrorKind kind, std::string detail);

  static UpdateError no_endpoints();
  static UpdateError io(std::string os_message);
  static UpdateError json(std::string reader_message);
  static UpdateError no_release();
  static UpdateError no_executable_folder();
  static UpdateError url_syntax(std::string parser_message);
  static UpdateError http_client(std::string client_message);
  static UpdateError target_not_found(std::string key);
  static UpdateError no_fallback_target(const std::vector<std::string>& candidates);
  static UpdateError network(std::string message);
  static UpdateError signature(std::string verifier_message);
  static UpdateError base64(std::string decoder_message);
  static UpdateError signature_text(std::string given_text);
  static UpdateError archive(std::string reader_message);
  static UpdateError no_installer_in_archive();
  static UpdateError package_install();
  static UpdateError invalid_installer_format();
  static UpdateError date_format();
  static UpdateError insecure_endpoint();
  static UpdateError application(std::string text);

  UpdateErrorKind kind() const noexcept { return m_kind; }
  const std::string& detail() const noexcept { return m_detail; }

  // The display text.
  std::string text() const;
  std::string message() const { return text(); }
  // The same failure as a plain display-text error.
  quillbox::error to_error() const { return quillbox::error(text()); }

  friend bool operator==(const UpdateError&, const UpdateError&) = default;

 private:
  UpdateErrorKind m_kind = UpdateErrorKind::application;
  std::string m_detail;
};

template <class T>
using UpdateResult = quillbox::result<T, UpdateError>;

inline quillbox::unexpected<UpdateError> update_failure(UpdateError failure) {
  return quillbox::unexpected<UpdateError>(std::move(failure));
}

}  // namespace quillbox::update
