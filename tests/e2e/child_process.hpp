// SPDX-License-Identifier: MIT
#pragma once
// A child process started by a test, with its standard output and error captured to files.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillbox::e2e {

class ChildProcess {
 public:
  // Starts argv[0] with argv. `environment` changes the inherited environment: a value sets
  // the variable, nullopt removes it. Throws when the program cannot be started.
  explicit ChildProcess(std::vector<std::string> argv,
                        const std::map<std::string, std::optional<std::string>>& environment = {});
  // Kills the child if it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return m_pid; }

  // The exit code once the child has ended within `timeout`; a death by signal N reads as
  // 128 + N. nullopt when it is still running.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);

  std::string stderr_text() const;
  std::string stdout_text() const;

 private:
  pid_t m_pid = -1;
  std::optional<int> m_exit;
  std::string m_stderr_path;
  std::string m_stdout_path;
};

// Polls `condition` every 20 ms until it holds or `timeout` passes.
template <class Condition>
bool wait_until(Condition condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    struct timespec pause {
      0, 20'000'000
    };
    nanosleep(&pause, nullptr);
  }
  return true;
}

}  // namespace quillbox::e2e
