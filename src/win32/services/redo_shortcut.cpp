// SPDX-License-Identifier: MIT
#include "app/services/predefined_item.hpp"

namespace quillbox::host::services {

PredefinedShortcut redo_shortcut() { return PredefinedShortcut{"Ctrl+Y", false}; }

}  // namespace quillbox::host::services
