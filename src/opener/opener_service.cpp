// SPDX-License-Identifier: MIT
#include "opener/opener_service.hpp"

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/url/url.hpp"
#include "opener/reveal_plan.hpp"

namespace quillbox::opener {
namespace {

// Queues the opener's commands as tasks and hands those that pass their checks to the desktop
// launcher. handle only filters the name and spawns; run then picks the method, and its result
// becomes the invocation's answer. The open methods read their arguments, build the scope for that
// invocation, ask it for permission and end in open_target, while revealing goes through
// plan_reveal. The members are set in the constructor and only read afterwards, so several tasks
// can share one service.
bool is_opener_command(std::string_view command) {
  return command == "open_url" || command == "open_path" || command == "reveal_item_in_dir";
}

// "inAppBrowser" is a program name for the scope but means the default program when opening.
bool uses_default_program(const std::optional<std::string>& with) { return !with || *with == "inAppBrowser"; }

}  // namespace

OpenerService::OpenerService(OpenerOptions options)
    : m_launcher(options.launcher ? std::move(options.launcher) : make_desktop_launcher()),
      m_base_directories(options.base_directories ? std::move(options.base_directories)
                                                  : [](std::string_view) { return std::optional<std::string>(); }),
      m_spawn(options.spawn ? std::move(options.spawn) : bridge::shared_pool_spawner()),
      m_open_links(options.open_links) {}

bool OpenerService::handle(bridge::CommandInvocation& invocation) {
  if (!is_opener_command(invocation.command())) return false;
  // The task holds its own copy of the invocation, since the reference may end with this call, and
  // a shared pointer to the service; shared_from_this throws when no shared_ptr owns the object.
  m_spawn([self = shared_from_this(), invocation]() { self->run(invocation); });
  return true;
}

void OpenerService::run(const bridge::CommandInvocation& invocation) const {
  result<void> done;
  try {
    const std::string& command = invocation.command();
    if (command == "open_url") {
      done = open_url(invocation);
    } else if (command == "open_path") {
      done = open_path(invocation);
    } else {
      // Relies on handle's filter: a name added to is_opener_command but not here would be run as
      // a reveal.
      done = reveal_item_in_dir(invocation);
    }
  } catch (const std::exception& broken) {
    // A broken invariant still gets an answer, so the page's promise does not wait forever.
    done = fail(broken.what());
  }
  if (done) {
    invocation.resolve(nullptr);
  } else {
    invocation.reject(done.error().text);
  }
}

result<OpenerScope> OpenerService::effective_scope(const bridge::CommandInvocation& invocation) const {
  auto lists = bridge::grant_scope<OpenerScopeEntry>(invocation);
  if (!lists) return unexpected(std::move(lists).error());
  auto global = bridge::service_scope<OpenerScopeEntry>(invocation);
  if (!global) return unexpected(std::move(global).error());
  // Appending is enough to combine the scopes, because OpenerScope tests the whole deny list
  // first: a global deny still beats an allow from the command.
  lists->allow.insert(lists->allow.end(), global->allow.begin(), global->allow.end());
  lists->deny.insert(lists->deny.end(), global->deny.begin(), global->deny.end());
  return OpenerScope(std::move(*lists), m_base_directories);
}

result<void> OpenerService::open_url(const bridge::CommandInvocation& invocation) const {
  auto url = bridge::argument<std::string>(invocation, "url");
  if (!url) return unexpected(std::move(url).error());
  auto with = bridge::argument<std::optional<std::string>>(invocation, "with");
  if (!with) return unexpected(std::move(with).error());
  auto scope = effective_scope(invocation);
  if (!scope) return unexpected(std::move(scope).error());
  // The scope and the launcher see one and the same text: the parsed URL's serialisation. The
  // raw text may differ from what a launcher would read (case, blanks, tabs, line breaks).
  auto parsed = base::Url::parse(*url);
  // Text that does not parse is refused just like text outside the scope, and the message quotes
  // what the page sent, not the serialisation.
  if (!parsed || !scope->allows_url(parsed->href(), *with)) return fail(url_refused_text(*url, *with));
  return open_target(parsed->href(), TargetKind::url, *with);
}

result<void> OpenerService::open_path(const bridge::CommandInvocation& invocation) const {
  auto path = bridge::argument<std::string>(invocation, "path");
  if (!path) return unexpected(std::move(path).error());
  auto with = bridge::argument<std::optional<std::string>>(invocation, "with");
  if (!with) return unexpected(std::move(with).error());
  auto scope = effective_scope(invocation);
  if (!scope) return unexpected(std::move(scope).error());
  if (!scope->allows_path(*path, *with)) return fail(path_refused_text(*path, *with));
  return open_target(*path, TargetKind::path, *with);
}

result<void> OpenerService::reveal_item_in_dir(const bridge::CommandInvocation& invocation) const {
  auto paths = bridge::argument<std::vector<std::string>>(invocation, "paths");
  if (!paths) return unexpected(std::move(paths).error());
  auto groups = plan_reveal(*paths);
  if (!groups) return unexpected(std::move(groups).error());
  // An empty list of paths succeeds without calling the launcher.
  if (groups->empty()) return {};
  return m_launcher->show_items(*groups);
}

result<void> OpenerService::open_target(std::string_view target, TargetKind kind,
                                        const std::optional<std::string>& with) const {
  // The scope has already seen the name itself: "inAppBrowser" fails an entry without a program
  // rule, although it ends in open_default just like no name.
  if (uses_default_program(with)) return m_launcher->open_default(target, kind);
  return m_launcher->open_with(*with, target);
}

}  // namespace quillbox::opener
