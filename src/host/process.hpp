// SPDX-License-Identifier: MIT
#pragma once
// Process-level operations of the lifecycle: the original arguments, the running executable,
// starting a new instance and ending this one.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace quillbox::host {

// The command-line arguments the process received at start, the program name first (UTF-8).
// Read once. Thread: any.
const std::vector<std::string>& process_arguments();

// The path of the running executable's image, resolved to its canonical absolute form at the
// first call and kept for the life of the process, so a later rename or deletion does not
// change the answer. Thread: any.
result<std::filesystem::path> current_executable();

// The argument vector for relaunching: `executable` as the program name, then `arguments`
// without their first element (the old program name), unchanged and in order.
std::vector<std::string> relaunch_arguments(const std::filesystem::path& executable,
                                            std::span<const std::string> arguments);

// Starts `argv[0]` with `argv` as a new independent process that inherits the environment,
// working directory and standard streams. It is not waited for. Thread: any.
result<void> spawn_detached(std::span<const std::string> argv);

// Sets an environment variable of this process, for itself and the processes it starts. Fails
// with the operating system's error. Thread: UI, before other threads read the environment.
result<void> set_environment_variable(const std::string& name, const std::filesystem::path& value);

// Flushes the standard streams and ends the process with `code` at once: no destructor,
// exit handler or pending work (e.g. on the task pool) is waited for. Thread: any.
[[noreturn]] void end_process(int code);

}  // namespace quillbox::host
