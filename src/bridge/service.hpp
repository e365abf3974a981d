// SPDX-License-Identifier: MIT
#pragma once
// A named group of page commands ("plugin:<name>|<command>").

#include <string>
#include <string_view>

namespace quillbox::bridge {

class CommandInvocation;

class Service {
 public:
  virtual ~Service() = default;
  virtual std::string_view name() const = 0;
  // Returns false, without answering, for a command name the service does not know. Returning
  // true means the service owns the invocation's responder and answers it once, now or later
  // from the task pool. Called with the registry lock held: must not register services.
  // Thread: UI.
  virtual bool handle(CommandInvocation& invocation) = 0;
  // Script installed in every page after the main bundle, in registration order; may be empty.
  virtual std::string page_script() const { return {}; }
};

}  // namespace quillbox::bridge
