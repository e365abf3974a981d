// SPDX-License-Identifier: MIT
#pragma once
// One running program per user and profile: a later start asks the first to show its window
// and ends. Two programs on one profile would stack two windows on the same engine data, and
// both could hand an update to its installer.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/result.hpp"

namespace quillbox::host {

class SingleInstance {
 public:
  // What a later start sends, and all the first one accepts: the exact line, nothing else.
  static constexpr std::string_view activate_line = "activate\n";

  // Claims the instance `name` (letters, digits, '.', '-' and '_' only) for this process. Null when
  // another process holds it: that one has been asked to bring its window to the front. Where
  // the system gives no per-user folder for the claim, it is made in `private_folder` (created
  // for the user alone). Fails only when no claim can be made at all. Thread: UI, before the
  // first window, once.
  static result<std::unique_ptr<SingleInstance>> claim(const std::string& name,
                                                       const std::filesystem::path& private_folder);

  // Releases the claim.
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // `activate` runs on the UI thread, from the event loop, for every later start's request.
  // Thread: UI.
  void on_activation(std::function<void()> activate);

  struct Impl;

 private:
  explicit SingleInstance(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

}  // namespace quillbox::host
