// SPDX-License-Identifier: MIT
#pragma once
// The program's own services, in the order they are registered.

#include "app/app_builder.hpp"

namespace quillbox::app {

// "updater": reads its UpdaterSettings from the "updater" service settings when initialised.
ServiceEntry updater_service();
// "opener": opens links clicked in the page with the user's default program; no settings.
ServiceEntry opener_service();

}  // namespace quillbox::app
