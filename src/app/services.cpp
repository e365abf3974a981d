// SPDX-License-Identifier: MIT
#include "app/services.hpp"

#include "app/updater_settings.hpp"

namespace quillbox::app {

ServiceEntry updater_service() {
  return {"updater", [](const AppContext&, const nlohmann::json* settings) -> result<void> {
            // A missing entry reads like an empty one, so it fails for the missing public key.
            const nlohmann::json value = settings ? *settings : nlohmann::json(nullptr);
            auto read = read_updater_settings(value);
            if (!read) return unexpected(std::move(read).error());
            return {};
          }};
}

ServiceEntry opener_service() {
  return {"opener", [](const AppContext&, const nlohmann::json*) -> result<void> { return {}; }};
}

}  // namespace quillbox::app
