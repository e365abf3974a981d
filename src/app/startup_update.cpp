// SPDX-License-Identifier: MIT
#include "app/startup_update.hpp"

#include <cstdio>

#include "app/app_updater_host.hpp"
#include "base/free_memory.hpp"
#include "base/http/http_client.hpp"
#include "base/task_pool.hpp"
#include "update/leftover_installers.hpp"
#include "update/startup_update.hpp"

namespace quillbox::app {

void startup_update(const AppHandle& app) {
  // An earlier update's installer folder stays in the temporary folder when the installer cannot
  // remove itself (an MSI package): it is removed here, before this start may hand off its own.
  const ProductInfo& product = app.context().product;
  update::remove_own_leftover_installers(product.name, product.version);
  auto host = make_app_updater_host(app);
  if (!host) {
    // The settings were read once already when the service was initialised, so this cannot
    // fail in practice; report it like any other update failure and leave the app running.
    std::fprintf(stderr, "%s\n", host.error().text.c_str());
    return;
  }
  update::startup_update(*host);
  // Started by an installer, this program may have come up while the installer was still ending
  // and holding its package; the check has given it time to let go.
  update::remove_own_leftover_installers(product.name, product.version);
  // The check's buffers and TLS state are freed by now, and its network code has run; an idle
  // program should keep neither.
  base::release_free_memory();
  base::release_http_client_code();
}

result<void> on_setup(AppHandle& app) {
  // Detached: nothing waits for the update check, and its outcome never comes back here. On the
  // network pool, so a stalled update server leaves the shared pool to the page's commands.
  base::network_task_pool().spawn([handle = app] { startup_update(handle); });
  return {};
}

}  // namespace quillbox::app
