// SPDX-License-Identifier: MIT
#include "win32/host/message_hook.hpp"

#include <utility>
#include <vector>

namespace quillbox::host::win32 {
namespace {

struct Hooks {
  MessageHookId next = 1;
  std::vector<std::pair<MessageHookId, MessageHook>> entries;
};

// UI thread only, like the loop that calls them.
Hooks& hooks() {
  static Hooks instance;
  return instance;
}

}  // namespace

MessageHookId add_message_hook(MessageHook hook) {
  Hooks& all = hooks();
  const MessageHookId id = all.next++;
  all.entries.emplace_back(id, std::move(hook));
  return id;
}

void remove_message_hook(MessageHookId id) {
  std::erase_if(hooks().entries, [id](const auto& entry) { return entry.first == id; });
}

bool offer_to_message_hooks(MSG& message) {
  if (hooks().entries.empty()) return false;
  // A copy: a hook may add or remove hooks while it runs.
  const auto entries = hooks().entries;
  for (const auto& [id, hook] : entries) {
    if (hook(message)) return true;
  }
  return false;
}

}  // namespace quillbox::host::win32
