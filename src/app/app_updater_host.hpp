// SPDX-License-Identifier: MIT
#pragma once
// The running application as the update client sees it: settings, identity and lifecycle.

#include <memory>

#include "app/app_handle.hpp"
#include "base/result.hpp"
#include "update/updater_host.hpp"

namespace quillbox::app {

// Reads the "updater" service settings of the context and binds exit clean-up and restart to
// the running application. Fails with the settings reader's text. Thread: any.
result<std::shared_ptr<update::UpdaterHost>> make_app_updater_host(const AppHandle& app);

}  // namespace quillbox::app
