// SPDX-License-Identifier: MIT
#pragma once
// The "opener" service: open_url, open_path and reveal_item_in_dir, checked against the
// opener scope and carried out by the desktop's own programs from the task pool.

#include <memory>
#include <string_view>

#include "bridge/command/command_invocation.hpp"
#include "bridge/event/event_service.hpp"
#include "bridge/service.hpp"
#include "opener/base_directories.hpp"
#include "opener/desktop_launcher.hpp"
#include "opener/opener_scope.hpp"

namespace quillbox::opener {

inline constexpr std::string_view opener_service_name = "opener";

struct OpenerOptions {
  // Null means the system's launcher (make_desktop_launcher()).
  std::shared_ptr<DesktopLauncher> launcher;
  // Empty means the system's folders without an application identifier.
  BaseDirectoryResolver base_directories;
  // Empty means the process's shared task pool.
  bridge::Spawner spawn;
  // Whether pages get the link script (link_script.hpp) that sends blank-target links here.
  bool open_links = true;
};

class OpenerService final : public bridge::Service, public std::enable_shared_from_this<OpenerService> {
 public:
  // Create with std::make_shared: tasks keep the service alive.
  explicit OpenerService(OpenerOptions options = {});

  std::string_view name() const override { return opener_service_name; }
  // Takes the three commands and answers each from a task: null on success, otherwise the
  // argument, scope or system error text. Thread: UI.
  bool handle(bridge::CommandInvocation& invocation) override;
  // Empty: the link script goes into the window host's own script list, after the drag-region
  // script, rather than after the bridge bundle.
  std::string page_script() const override { return {}; }

  bool opens_links() const noexcept { return m_open_links; }

  // The effective scope of an invocation: its command scopes, then the "opener" global scope.
  // Fails with "error deserializing scope: " + cause. Thread: any.
  result<OpenerScope> effective_scope(const bridge::CommandInvocation& invocation) const;

 private:
  void run(const bridge::CommandInvocation& invocation) const;
  result<void> open_url(const bridge::CommandInvocation& invocation) const;
  result<void> open_path(const bridge::CommandInvocation& invocation) const;
  result<void> reveal_item_in_dir(const bridge::CommandInvocation& invocation) const;
  result<void> open_target(std::string_view target, TargetKind kind, const std::optional<std::string>& with) const;

  std::shared_ptr<DesktopLauncher> m_launcher;
  BaseDirectoryResolver m_base_directories;
  bridge::Spawner m_spawn;
  bool m_open_links;
};

}  // namespace quillbox::opener
