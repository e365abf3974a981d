// SPDX-License-Identifier: MIT
#include "host/process.hpp"

#include <cstdio>
#include <cstdlib>

namespace quillbox::host {

// Rebuilds the argument list for starting the program again, and ends the current process with its
// buffered output flushed.
std::vector<std::string> relaunch_arguments(const std::filesystem::path& executable,
                                            std::span<const std::string> arguments) {
  std::vector<std::string> argv;
  argv.reserve(arguments.size() + 1);
  argv.push_back(executable.string());
  // Without this check, begin() + 1 would step past the end of an empty span.
  if (!arguments.empty()) argv.insert(argv.end(), arguments.begin() + 1, arguments.end());
  return argv;
}

void end_process(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace quillbox::host
