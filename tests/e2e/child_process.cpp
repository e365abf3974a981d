// SPDX-License-Identifier: MIT
#include "child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Runs a program with its output going to two temporary files instead of pipes, so a child that
// prints a lot never blocks on an unread pipe. The constructor creates the files and spawns,
// wait_for_exit polls and reaps, and the destructor ends a child not yet reaped, then deletes the
// files. The text readers therefore work only while the object lives.
extern char** environ;

namespace quillbox::e2e {

ChildProcess::ChildProcess(std::vector<std::string> argv,
                           const std::map<std::string, std::optional<std::string>>& environment) {
  char path[] = "/tmp/quillbox-e2e-stderr.XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  m_stderr_path = path;
  char out_path[] = "/tmp/quillbox-e2e-stdout.XXXXXX";
  const int out_fd = mkstemp(out_path);
  if (out_fd < 0) {
    close(fd);
    throw std::runtime_error("mkstemp failed");
  }
  m_stdout_path = out_path;

  std::vector<std::string> env_strings;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text(*entry);
    const auto name = text.substr(0, text.find('='));
    // Overridden names are left out here, so a set variable appears once and a nullopt one not at
    // all.
    if (!environment.contains(name)) env_strings.push_back(text);
  }
  for (const auto& [name, value] : environment) {
    if (value) env_strings.push_back(name + "=" + *value);
  }
  std::vector<char*> env_pointers;
  // Pointers are taken only once env_strings is complete, since a later push_back could move the
  // strings.
  for (auto& entry : env_strings) env_pointers.push_back(entry.data());
  env_pointers.push_back(nullptr);
  std::vector<char*> arg_pointers;
  for (auto& argument : argv) arg_pointers.push_back(argument.data());
  arg_pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, STDERR_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  // posix_spawn does not search PATH, so argv[0] must be a path; it returns the error number
  // itself.
  const int status = posix_spawn(&m_pid, arg_pointers[0], &actions, nullptr, arg_pointers.data(), env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fd);
  close(out_fd);
  if (status != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(status));
}

ChildProcess::~ChildProcess() {
  // A reaped pid may already belong to another process, so it must not be signalled.
  if (!m_exit) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  unlink(m_stderr_path.c_str());
  unlink(m_stdout_path.c_str());
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  if (m_exit) return m_exit;
  wait_until(
      [&] {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
        // Kept because a child can be reaped only once; SIGKILL (9) gives 137.
        m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
      },
      timeout);
  return m_exit;
}

// Reopens the file on each call, so a running child's output so far is returned.
std::string ChildProcess::stdout_text() const {
  std::ifstream in(m_stdout_path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ChildProcess::stderr_text() const {
  std::ifstream in(m_stderr_path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace quillbox::e2e
