// SPDX-License-Identifier: MIT
#pragma once
// The program's status screen: what the user sees instead of the application when it cannot be
// shown, in plain words, with the product's name and icon and a Retry button.

#include <string>
#include <string_view>

#include "host/status_screen.hpp"

namespace quillbox::app {

// One self-contained HTML document: no script, no outside resource, light and dark. Retry is a
// plain link to the screen's retry address, which is shown only when it is an http or https
// address. Thread: any.
std::string render_status_page(std::string_view name, const host::StatusScreen& screen);

// The heading and the explanation the screen shows for `screen`, with the product's name in
// place; exposed for tests and for back ends that show the same words natively. Thread: any.
struct StatusWords {
  std::string heading;
  std::string explanation;
  std::string retry_note;  // empty when the host waits for the user
};
StatusWords status_words(std::string_view name, const host::StatusScreen& screen);

}  // namespace quillbox::app
