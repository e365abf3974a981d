// SPDX-License-Identifier: MIT
#pragma once
// Programs that a benchmark starts and watches: start, wait, stop, and what /proc says of them.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillbox::bench {

struct ChildOptions {
  std::vector<std::pair<std::string, std::string>> environment;  // set in the inherited environment
  std::string stdout_path;                                       // empty: inherited
  std::string stderr_path;                                       // empty: inherited
};

// Starts argv[0] (searched in PATH) in a process group of its own. Throws when fork fails;
// an exec failure reads as exit code 127.
pid_t start_child(const std::vector<std::string>& argv, const ChildOptions& options = {});
// The exit code once the child ended within `timeout` (128 + N for signal N), else nullopt.
std::optional<int> wait_child(pid_t pid, std::chrono::milliseconds timeout);
// SIGTERM to the child's process group, then SIGKILL after `grace`; reaps the child.
void stop_child(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(5));

// Private_Clean + Private_Dirty (or Private_Dirty alone) from /proc/<pid>/smaps_rollup, in KiB
// (nullopt when unreadable).
std::optional<std::uint64_t> private_memory_kib(pid_t pid, bool dirty_only = false);
// Private memory by mapping: the file's name, or "[heap]", "[stack]", "[anon]" and the like.
std::map<std::string, std::uint64_t> private_memory_by_mapping_kib(pid_t pid);
// All live descendants of `pid`, with their command names.
std::vector<std::pair<pid_t, std::string>> descendants(pid_t pid);

}  // namespace quillbox::bench
