// SPDX-License-Identifier: MIT
#pragma once
// Hooks that see each window message that the event loop takes from the queue, before it is
// translated and dispatched; a hook that returns true consumes the message. The menu bars use
// this for their keyboard accelerators (TranslateAcceleratorW).

#include <windows.h>

#include <cstdint>
#include <functional>

namespace quillbox::host::win32 {

using MessageHook = std::function<bool(MSG& message)>;
using MessageHookId = std::uint64_t;

// Hooks are offered messages in the order they were added. Thread: UI (all three).
MessageHookId add_message_hook(MessageHook hook);
void remove_message_hook(MessageHookId id);
// Offers `message` to each hook in turn until one consumes it; true when one did. A key
// press that reached the host another way (a web view reporting an accelerator key) may be
// offered as a WM_KEYDOWN message too.
bool offer_to_message_hooks(MSG& message);

}  // namespace quillbox::host::win32
