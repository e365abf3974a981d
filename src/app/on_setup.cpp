// SPDX-License-Identifier: MIT
#include "app/on_setup.hpp"

#include "app/startup_update.hpp"
#include "base/task_pool.hpp"

namespace quillbox::app {

result<void> on_setup(AppHandle& app) {
  // Detached: nothing waits for the update check, and its outcome never comes back here. On the
  // network pool, so a stalled update server leaves the shared pool to the page's commands.
  base::network_task_pool().spawn([handle = app] { startup_update(handle); });
  return {};
}

}  // namespace quillbox::app
