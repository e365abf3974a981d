// SPDX-License-Identifier: MIT
#pragma once
// Writing reply values as JSON text.

#include <string>

#include <nlohmann/json.hpp>

namespace quillbox::bridge {

// `value` as compact JSON; bytes that are not UTF-8 (a file name, a server's header) become
// U+FFFD instead of an exception, so a reply always reaches the page. Thread: any.
template <class Json>
std::string to_json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace quillbox::bridge
