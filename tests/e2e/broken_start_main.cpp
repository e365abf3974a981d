// SPDX-License-Identifier: MIT
// The real start-up sequence with a context broken the way a faulty build would break it.
//   quillbox_broken_start updater   the "updater" service entry lacks its public key
//   quillbox_broken_start context   building the context fails
//   quillbox_broken_start window    two windows share the label "main"
#include <string_view>
#include <utility>

#include "app/run.hpp"
#include "app/context_thread.hpp"

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  quillbox::app::name_current_thread("main");
  quillbox::app::detail::run_with([mode]() -> quillbox::result<quillbox::app::AppContext> {
    if (mode == "context") return quillbox::fail("the version \"1.0\" is not a Semantic Versioning 2.0 version");
    auto context = quillbox::app::build_context();
    if (!context) return context;
    if (mode == "updater") {
      context->config.service_settings["updater"] = nlohmann::json{{"endpoints", nlohmann::json::array()}};
    } else if (mode == "window") {
      context->config.windows.push_back(context->config.windows.front());
    }
    return context;
  });
}
