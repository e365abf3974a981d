// SPDX-License-Identifier: MIT
#include "app/greet.hpp"

namespace quillbox::app {

// Claims one command name and answers it once, with a greeting or with the argument error. True
// therefore means answered, not succeeded; false leaves the invocation untouched.
std::string greet(std::string_view name) {
  std::string text = "Hello, ";
  text += name;
  text += "! You've been greeted from C++!";
  return text;
}

bool handle_command(bridge::CommandInvocation& invocation) {
  if (invocation.command() != "greet") return false;
  auto name = bridge::argument<std::string>(invocation, "name");
  if (!name) {
    invocation.reject(name.error().text);
  } else {
    invocation.resolve(greet(*name));
  }
  return true;
}

}  // namespace quillbox::app
