// SPDX-License-Identifier: MIT
// The real start-up sequence with an "updater" service entry that lacks its public key, as a
// broken build configuration would have it.
#include <utility>

#include "app/run.hpp"
#include "app/thread_name.hpp"

int main() {
  quillbox::app::name_current_thread("main");
  quillbox::app::detail::run_with([]() -> quillbox::result<quillbox::app::AppContext> {
    auto context = quillbox::app::build_context();
    if (context) context->config.service_settings["updater"] = nlohmann::json{{"endpoints", nlohmann::json::array()}};
    return context;
  });
}
