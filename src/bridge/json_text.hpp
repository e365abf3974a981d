// SPDX-License-Identifier: MIT
#pragma once
// Writing reply values as JSON text.

#include <string>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace quillbox::bridge {

// `value` as compact JSON; bytes that are not UTF-8 (a file name, a server's header) become
// U+FFFD instead of an exception. For what has no error path (events, channel messages, console
// texts); replies use json_text. Thread: any.
template <class Json>
std::string to_json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// `value` as compact JSON, or the writer's failure text when a string in it is not UTF-8: a
// reply that cannot be written goes to the page's error callback with that text. Thread: any.
template <class Json>
result<std::string> json_text(const Json& value) {
  try {
    return value.dump();
  } catch (const typename Json::exception& e) {
    return fail(e.what());
  }
}

}  // namespace quillbox::bridge
