// SPDX-License-Identifier: MIT
#pragma once
#include "app/app_handle.hpp"

namespace quillbox::app {

// The start-up update routine: checks for a newer release and installs it. Runs detached on
// the task pool and reports only on the console. Thread: task pool.
void startup_update(AppHandle app);

}  // namespace quillbox::app
