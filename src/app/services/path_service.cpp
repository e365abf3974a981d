// SPDX-License-Identifier: MIT
#include "app/services/path_service.hpp"

#include "base/utf8.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include "app/services/command_reply.hpp"

namespace quillbox::app::services {
namespace {

using bridge::argument;
using bridge::CommandInvocation;

// Answers the page's path commands. handle reads the arguments, calls the matching path function
// and collects a value or an error in one outcome, which a single call to answer sends back. A
// command it does not know returns false and gets no answer. This function is the default source
// of the current directory; if the system cannot tell it, the error is dropped and the text is
// empty.
std::string process_current_dir() {
  std::error_code ignored;
  const auto path = std::filesystem::current_path(ignored);
  return base::path_utf8(path);
}

}  // namespace

PathService::PathService(PathServiceOptions options) : m(std::move(options)) {
  // Filled in here so that "resolve" can call it without a check.
  if (!m.current_dir) m.current_dir = &process_current_dir;
}

bool PathService::handle(CommandInvocation& invocation) {
  const std::string& command = invocation.command();
  // Each recognised command replaces this before answer reads it.
  JsonResult outcome = fail("");
  if (command == "resolve_directory") {
    // A lambda called on the spot, so that each failing step can return early and still end in the
    // shared answer below.
    outcome = [&]() -> JsonResult {
      auto number = argument<std::uint64_t>(invocation, "directory");
      if (!number) return unexpected(number.error());
      // A number that names no base directory is reported in the same form as a badly typed
      // argument.
      const auto directory = base_directory_from_number(*number);
      if (!directory) {
        return fail(bridge::detail::invalid_args_text(
            "directory", command,
            "invalid value: integer `" + std::to_string(*number) + "`, expected a base directory"));
      }
      auto sub = argument<std::optional<std::string>>(invocation, "path");
      if (!sub) return unexpected(sub.error());
      auto folder = resolve_base_directory(*directory, m.folders, m.identifier, m.style);
      if (!folder) return unexpected(folder.error());
      // An absent or empty "path" returns the folder as it was resolved, while join also
      // normalizes the result.
      if (*sub && !(*sub)->empty()) return join({*folder, **sub}, m.style);
      return *folder;
    }();
  } else if (command == "resolve" || command == "join") {
    auto paths = argument<std::vector<std::string>>(invocation, "paths");
    if (!paths) {
      outcome = unexpected(paths.error());
    } else if (command == "resolve") {
      // The directory is asked for on each command, so a change of it between two calls is taken
      // into account.
      outcome = resolve(*paths, m.current_dir(), m.style);
    } else {
      outcome = join(*paths, m.style);
    }
  } else if (command == "normalize" || command == "dirname" || command == "extname" || command == "basename" ||
             command == "is_absolute") {
    auto path = argument<std::string>(invocation, "path");
    if (!path) {
      outcome = unexpected(path.error());
    } else if (command == "normalize") {
      outcome = normalize(*path, m.style);
    } else if (command == "is_absolute") {
      outcome = is_absolute(*path, m.style);
    } else if (command == "dirname") {
      auto parent = dirname(*path, m.style);
      outcome = parent ? JsonResult(*parent) : unexpected(parent.error());
    } else if (command == "extname") {
      auto ext = extname(*path, m.style);
      outcome = ext ? JsonResult(*ext) : unexpected(ext.error());
    } else {
      // Optional: without "ext" the whole last component is returned, but a value of the wrong
      // type is still an error.
      auto ext = argument<std::optional<std::string>>(invocation, "ext");
      if (!ext) {
        outcome = unexpected(ext.error());
      } else {
        auto base = basename(*path, *ext, m.style);
        outcome = base ? JsonResult(*base) : unexpected(base.error());
      }
    }
  } else {
    return false;
  }
  answer(invocation, outcome);
  return true;
}

}  // namespace quillbox::app::services
