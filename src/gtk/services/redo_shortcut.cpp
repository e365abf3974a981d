// SPDX-License-Identifier: MIT
#include "app/services/predefined_item.hpp"

namespace quillbox::app::services {

PredefinedShortcut redo_shortcut() { return PredefinedShortcut{"Ctrl+Shift+Z", false}; }

}  // namespace quillbox::app::services
