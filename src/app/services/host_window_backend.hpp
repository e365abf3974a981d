// SPDX-License-Identifier: MIT
#pragma once
// The window backend of the running application: its window table and the system's
// monitors, read through the back end's native calls (gtk/ or win32/).

#include <memory>

#include "host/application.hpp"
#include "app/services/window_backend.hpp"

namespace quillbox::app::services {

// `application` must outlive the backend (it lives until the process ends). Thread: UI for
// every call on the result.
std::shared_ptr<WindowBackend> make_host_window_backend(host::Application& application);

}  // namespace quillbox::app::services
