// SPDX-License-Identifier: MIT
#include "app/run.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/app_builder.hpp"
#include "app/context_thread.hpp"
#include "app/instance_name.hpp"
#include "app/startup_update.hpp"
#include "app/user_data_folder.hpp"
#include "app/web_runtime_location.hpp"
#include "app/webview_wiring.hpp"
#include "app/window_options.hpp"
#include "host/application.hpp"
#include "host/data_folder.hpp"
#include "host/process.hpp"
#include "host/single_instance.hpp"

namespace quillbox::app {
namespace {

// Runs start-up in a fixed order: register services and hook, build the context on its own thread,
// apply the web runtime location, create the application, initialise the services, then enter the
// event loop. Failures before the loop go through fatal, directly or by way of run_failure, and
// end the process. Windows, web views and the hook come last, in setup_application, which the loop
// calls back and which returns its errors instead of exiting.
[[noreturn]] void fatal(const std::string& diagnostic) {
  std::fprintf(stderr, "%s\n", diagnostic.c_str());
  host::end_process(host::Application::fatal_exit_code);
}

[[noreturn]] void run_failure(const std::string& debug_form) {
  fatal("error while running application: " + debug_form);
}

// Dumping the text as JSON adds the quotes and escapes: a"b is printed as "a\"b".
std::string debug_string(const std::string& text) { return nlohmann::json(text).dump(); }

// Creates the windows flagged for creation, then runs the start-up hook once.
result<void> setup_application(host::Application& application, AppBuilder& builder, WebViewWiring& wiring,
                               const AppHandle& handle) {
  const AppContext& context = handle.context();
  for (const auto& window : context.config.windows) {
    if (!window.create) continue;
    host::WindowOptions options = to_window_options(window);
    // The settings name no icon of their own: the window takes the context's default one.
    const RgbaImage& icon = context.default_window_icon;
    options.icon = host::WindowIcon{icon.rgba, icon.width, icon.height};
    // The engine's data folder exists before any window: when it cannot be made, no window
    // appears at all.
    if (auto made = host::create_data_folder(user_data_folder(context.config.identifier)); !made)
      return unexpected(std::move(made).error());
    auto created = application.create_window(options);
    if (!created) return unexpected(std::move(created).error());
    if (auto view = wiring.create_web_view(handle, builder.invoke_key().text(), **created, window); !view) {
      (*created)->destroy();
      return unexpected(std::move(view).error());
    }
  }
  if (auto hook = builder.take_setup_hook()) {
    AppHandle app = handle;
    if (auto done = hook(app); !done) return fail("error encountered during setup hook: " + done.error().text);
  }
  return {};
}

// One program per profile: a second start brings the first one's window to the front and ends
// here, before it has made a window or looked for an update. A claim that cannot be made at all
// leaves the program running unguarded rather than not at all.
void claim_instance(host::Application& app, const std::string& identifier) {
  const std::filesystem::path data_folder = user_data_folder(identifier);
  auto claimed = host::SingleInstance::claim(instance_name(identifier, data_folder), data_folder / "instance");
  if (!claimed) return;
  if (!*claimed) host::end_process(0);
  (*claimed)->on_activation([&app] {
    host::WindowHost* window = app.live_window("main");
    if (!window) {
      const auto labels = app.live_window_labels();
      if (!labels.empty()) window = app.live_window(labels.front());
    }
    if (window) window->bring_to_front();
  });
  app.hold_instance(std::move(*claimed));
}

}  // namespace

void run() {
  detail::run_with([] { return build_context(); });
}

namespace detail {

void run_with(const ContextBuilder& build, WebViewExtras extras) {
  auto created_builder = AppBuilder::create();
  if (!created_builder) fatal("failed to generate the invoke key: " + created_builder.error().text);
  AppBuilder& builder = *created_builder;
  builder.add_service(updater_service());
  builder.add_service(opener_service());
  builder.set_setup_hook(&on_setup);

  std::optional<result<AppContext>> built;
  if (auto ran = run_on_context_thread([&] { built.emplace(build()); }); !ran) fatal(ran.error().text);
  if (!built || !*built) {
    fatal("failed to create the generated context: " + (built ? built->error().text : std::string("no result")));
  }
  const auto context = std::make_shared<const AppContext>(std::move(**built));
  built.reset();

  if (auto applied = apply_web_runtime_location(context->config); !applied) fatal(applied.error().text);

  auto application = host::Application::create();
  if (!application) run_failure("WindowSystem(" + debug_string(application.error().text) + ")");
  host::Application& app = **application;

  if (auto initialised = builder.initialise_services(*context); !initialised) {
    run_failure(initialised.error().debug_form());
  }

  claim_instance(app, context->config.identifier);

  // Lives as long as the process: run() never returns.
  WebViewWiring wiring(std::move(extras));
  const AppHandle handle(context, app);
  app.run([&builder, &wiring, handle](host::Application& running) {
    return setup_application(running, builder, wiring, handle);
  });
}

}  // namespace detail
}  // namespace quillbox::app
