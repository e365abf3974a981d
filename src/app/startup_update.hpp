// SPDX-License-Identifier: MIT
#pragma once
#include "app/app_handle.hpp"
#include "base/result.hpp"

namespace quillbox::app {

// The start-up update routine: removes the installer folders finished updates left in the
// temporary folder (before the check, and again after it when the check returns), checks for a
// newer release and installs it. Runs detached on the task pool and reports only on the console.
// Thread: task pool.
void startup_update(const AppHandle& app);

// The start-up hook: spawns startup_update on the network task pool (created by this first
// use) with a copy of the handle and returns at once. Never fails. Thread: UI.
result<void> on_setup(AppHandle& app);

}  // namespace quillbox::app
