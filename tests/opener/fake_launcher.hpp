// SPDX-License-Identifier: MIT
#pragma once
// A desktop launcher that records what it was asked to do instead of starting programs.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "opener/desktop_launcher.hpp"

namespace quillbox::opener::testing {

// Stands in for the desktop in tests: the three overrides turn their arguments into a Call and
// hand it to record, which logs it under the mutex and then answers with success or with the text
// given to fail_with. A call is logged even when it is made to fail, so a test can tell a refused
// request, which leaves no call, from a failed launch.
class FakeLauncher final : public DesktopLauncher {
 public:
  struct Call {
    std::string what;  // "default-url", "default-path", "with", "show"
    std::string program;
    std::string target;
    std::vector<RevealGroup> groups;
  };

  result<void> open_default(std::string_view target, TargetKind kind) override {
    return record({kind == TargetKind::url ? "default-url" : "default-path", {}, std::string(target), {}});
  }
  result<void> open_with(std::string_view program, std::string_view target) override {
    return record({"with", std::string(program), std::string(target), {}});
  }
  result<void> show_items(const std::vector<RevealGroup>& groups) override { return record({"show", {}, {}, groups}); }

  void fail_with(std::string text) {
    std::lock_guard lock(m_mutex);
    m_failure = std::move(text);
  }
  std::vector<Call> calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }

 private:
  result<void> record(Call call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
    if (m_failure) return fail(*m_failure);
    return {};
  }

  mutable std::mutex m_mutex;
  std::vector<Call> m_calls;
  // Empty means success. Once set it fails each later call, since nothing resets it.
  std::optional<std::string> m_failure;
};

}  // namespace quillbox::opener::testing
