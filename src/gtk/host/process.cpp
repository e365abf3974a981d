// SPDX-License-Identifier: MIT
// POSIX side of the process operations (used by the GTK back end).
#include "host/process.hpp"

#include <spawn.h>
#include <sys/types.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

// Reads this process's own command line and executable path from /proc/self, starts other programs
// through posix_spawn and sets environment variables. The two lookups run once, on their first
// call, and later calls get the same stored object. A spawned child receives environ as it stands
// at that moment, so a variable set beforehand is passed on to it.
extern char** environ;

namespace quillbox::host {

const std::vector<std::string>& process_arguments() {
  static const std::vector<std::string> arguments = [] {
    std::vector<std::string> result;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t start = 0;
    // Each argument ends in a NUL: "a\0\0b\0" gives "a", "" and "b", so an empty argument survives
    // and the last NUL adds no extra entry.
    while (start < raw.size()) {
      const std::size_t end = raw.find('\0', start);
      result.push_back(raw.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return result;
  }();
  return arguments;
}

result<std::filesystem::path> current_executable() {
  // A failure is stored too, so a failed lookup is not tried again.
  static const result<std::filesystem::path> resolved = []() -> result<std::filesystem::path> {
    std::error_code ec;
    auto path = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) return fail("cannot resolve the running executable: " + ec.message());
    return path;
  }();
  return resolved;
}

result<void> spawn_detached(std::span<const std::string> argv) {
  if (argv.empty()) return fail("no program to start");
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  for (const auto& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  // The array borrows the strings in argv, and posix_spawn finds its end by this null entry.
  pointers.push_back(nullptr);

  // The new instance starts with default signal dispositions and an empty mask, whatever
  // the libraries of this process changed (e.g. an ignored SIGPIPE would otherwise persist).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = 0;
  // posix_spawn returns the error number itself, and it does not search PATH, so argv[0] must be a
  // usable path.
  const int status = posix_spawn(&pid, pointers[0], nullptr, &attributes, pointers.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (status != 0) return fail("cannot start " + argv[0] + ": " + std::strerror(status));
  return {};
}

result<void> set_environment_variable(const std::string& name, const std::filesystem::path& value) {
  if (setenv(name.c_str(), value.c_str(), 1) != 0) {
    // Copied at once, because the calls that build the message may overwrite errno.
    const int code = errno;
    return fail(std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")");
  }
  return {};
}

}  // namespace quillbox::host
