// SPDX-License-Identifier: MIT
#pragma once
// The shareable reference to the running application: how services and background tasks
// reach the compiled-in context and, by posting to the event loop, the windows.

#include <memory>
#include <utility>

#include "app/app_context.hpp"
#include "host/application.hpp"

namespace quillbox::app {

class AppHandle {
 public:
  // `application` must outlive every copy; it lives until the process ends.
  AppHandle(std::shared_ptr<const AppContext> context, host::Application& application)
      : m_context(std::move(context)), m_application(&application) {}

  // Thread: any (read-only).
  const AppContext& context() const noexcept { return *m_context; }
  // Thread: any for post, exit and restart requests; UI for windows.
  host::Application& host() const noexcept { return *m_application; }

 private:
  std::shared_ptr<const AppContext> m_context;
  host::Application* m_application;
};

}  // namespace quillbox::app
