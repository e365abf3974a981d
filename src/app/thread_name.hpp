// SPDX-License-Identifier: MIT
#pragma once
#include <string_view>

namespace quillbox::app {

// Names the calling thread for debuggers and process listings (at most 15 bytes are kept on
// Linux). Best effort: a failure is ignored. Thread: any.
void name_current_thread(std::string_view name);

}  // namespace quillbox::app
