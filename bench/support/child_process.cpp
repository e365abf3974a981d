// SPDX-License-Identifier: MIT
#include "support/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quillbox::bench {

// Forks a program into its own process group, polls for its exit, signals the whole group to end
// it, and reads /proc for memory and descendants. The pid from start_child ties the calls
// together: it is also the group's number, so stop_child can signal -pid. wait_child reaps the
// child once it returns an exit code, so /proc has to be read before that. The argument pointers
// borrow the strings in `argv` and are built before the fork.
pid_t start_child(const std::vector<std::string>& argv, const ChildOptions& options) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setpgid(0, 0);
    for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
    if (!options.stdout_path.empty()) {
      const int fd = ::open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) ::dup2(fd, 1);
    }
    if (!options.stderr_path.empty()) {
      const int fd = ::open(options.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) ::dup2(fd, 2);
    }
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  // Parent and child both call setpgid, so the group exists whichever of them runs first, and a
  // stop_child straight after this return finds it.
  return pid;
}

std::optional<int> wait_child(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // An exit with code 3 gives 3; death by SIGKILL (9) gives 128 + 9 = 137.
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // waitpid fails when the pid was already reaped, for instance. The -1 counts as a result, so
    // stop_child does not go on to SIGKILL.
    if (done < 0) return -1;
    // Tested after waitpid, so even a zero timeout polls once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void stop_child(pid_t pid, std::chrono::milliseconds grace) {
  ::kill(-pid, SIGTERM);
  if (!wait_child(pid, grace)) {
    ::kill(-pid, SIGKILL);
    wait_child(pid, std::chrono::seconds(10));
  }
}

std::optional<std::uint64_t> private_memory_kib(pid_t pid, bool dirty_only) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  if (!in) return std::nullopt;
  std::uint64_t total = 0;
  bool seen = false;
  for (std::string line; std::getline(in, line);) {
    if ((!dirty_only && line.rfind("Private_Clean:", 0) == 0) || line.rfind("Private_Dirty:", 0) == 0) {
      std::istringstream fields(line.substr(line.find(':') + 1));
      std::uint64_t kib = 0;
      fields >> kib;
      total += kib;
      seen = true;
    }
  }
  // Tells a process with no matching lines from one whose lines add up to 0.
  if (!seen) return std::nullopt;
  return total;
}

std::map<std::string, std::uint64_t> private_memory_by_mapping_kib(pid_t pid) {
  std::map<std::string, std::uint64_t> out;
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  std::string mapping = "[anon]";
  for (std::string line; std::getline(in, line);) {
    // A mapping's first line: "<from>-<to> <perms> <offset> <dev> <inode> [name]".
    const auto colon = line.find(':');
    const auto dash = line.find('-');
    // In a mapping's first line the dash of the address range comes before any colon.
    // "Private_Dirty: 12 kB" has a colon and no dash, so it falls through to the counters.
    if (dash != std::string::npos && (colon == std::string::npos || dash < colon) && line.find(' ') > dash) {
      std::istringstream fields(line);
      std::string skip;
      std::string name;
      for (int i = 0; i < 5; ++i) fields >> skip;
      std::getline(fields >> std::ws, name);
      if (name.empty()) name = "[anon]";
      // "/usr/lib/libm.so.6" becomes "libm.so.6". "[heap]" has no slash, and npos + 1 wraps to 0,
      // which keeps the whole name.
      mapping = name.substr(name.rfind('/') + 1);
      continue;
    }
    if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0) {
      std::istringstream fields(line.substr(colon + 1));
      std::uint64_t kib = 0;
      fields >> kib;
      // Adds up, because one file usually has several mappings.
      out[mapping] += kib;
    }
  }
  return out;
}

std::vector<std::pair<pid_t, std::string>> descendants(pid_t pid) {
  std::map<pid_t, std::pair<pid_t, std::string>> table;  // pid -> (parent, name)
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    const auto open = stat.find('(');
    // The last parenthesis, since a command name may contain some itself: "42 (a) b) S 7" still
    // gives state S and parent 7.
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    // The program's file name; the kernel's command name is cut at 15 characters.
    std::ifstream cmdline_file(entry.path() / "cmdline");
    std::string program;
    std::getline(cmdline_file, program, '\0');
    program =
        program.empty() ? stat.substr(open + 1, close - open - 1) : std::filesystem::path(program).filename().string();
    table[std::stoi(name)] = {parent, program};
  }
  std::vector<std::pair<pid_t, std::string>> out;
  // Walks down from `pid`, which is not listed itself. With 10 the parent of 11 and 12, and 11 the
  // parent of 13, the result is 11, 12, 13.
  std::vector<pid_t> frontier{pid};
  while (!frontier.empty()) {
    const pid_t parent = frontier.back();
    frontier.pop_back();
    for (const auto& [child, info] : table) {
      if (info.first == parent) {
        out.emplace_back(child, info.second);
        frontier.push_back(child);
      }
    }
  }
  return out;
}

}  // namespace quillbox::bench
