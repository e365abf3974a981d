// SPDX-License-Identifier: MIT
#pragma once
// One command invocation as a transport parsed it.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/http/http_headers.hpp"
#include "base/url/url.hpp"

namespace quillbox::bridge {

using Bytes = std::vector<std::uint8_t>;

// A command payload: JSON on the JSON content type and on the message transport, raw bytes otherwise.
using RequestBody = std::variant<nlohmann::json, Bytes>;

struct CommandRequest {
  std::string command;              // as the page sent it: "greet" or "plugin:<service>|<command>"
  std::uint32_t callback = 0;       // page callback id for the success value
  std::uint32_t error = 0;          // page callback id for the failure value
  std::optional<base::Url> origin;  // always set by the transports
  RequestBody body = nlohmann::json::object();
  base::HttpHeaders headers;
  std::string invoke_key;
};

}  // namespace quillbox::bridge
