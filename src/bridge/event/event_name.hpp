// SPDX-License-Identifier: MIT
#pragma once
// Event names: Unicode letters and digits and "-", "/", ":", "_". The empty name is valid.

#include <string_view>

namespace quillbox::bridge {

// The cause reported to the page for a bad name in an event command.
inline constexpr std::string_view event_name_cause =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
// The prefix of the failure of the host's own emit operations; the name follows.
inline constexpr std::string_view host_event_name_error =
    "only alphanumeric, '-', '/', ':', '_' permitted for event names: ";

// Text that is not valid UTF-8 is not a valid name. Thread: any.
bool is_valid_event_name(std::string_view name);

}  // namespace quillbox::bridge
