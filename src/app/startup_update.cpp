// SPDX-License-Identifier: MIT
#include "app/startup_update.hpp"

namespace quillbox::app {

// Placeholder until the update client is wired in: checks nothing.
void startup_update(AppHandle) {}

}  // namespace quillbox::app
