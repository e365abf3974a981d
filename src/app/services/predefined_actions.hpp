// SPDX-License-Identifier: MIT
#pragma once
// The native side of predefined menu items (see predefined_item.hpp for what each one does).
// Implemented by the back end (gtk/, win32/).

#include <string_view>

#include "host/application.hpp"
#include "app/services/predefined_item.hpp"

namespace quillbox::app::services {

// Carries out `item`, chosen in a menu of the window `window_label`, once the current event
// has been handled (the menu has closed and focus is back in the window). Nothing happens
// when the window has gone by then. `application` must outlive the posted work.
// Thread: UI.
void run_predefined_item(host::Application& application, std::string_view window_label, PredefinedItem item,
                         const AboutInfo& about);

}  // namespace quillbox::app::services
