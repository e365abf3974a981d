// SPDX-License-Identifier: MIT
#pragma once
// The program's own page command, `greet`.

#include <string>
#include <string_view>

#include "bridge/command/command_invocation.hpp"

namespace quillbox::app {

// "Hello, " + name + "! You've been greeted from C++!". The name is used unchanged. Thread: any.
std::string greet(std::string_view name);

// The own-command handler: answers "greet" (success, or the invalid-args failure) and returns
// true; returns false without answering for every other name. Synchronous. Thread: any.
bool handle_command(bridge::CommandInvocation& invocation);

}  // namespace quillbox::app
