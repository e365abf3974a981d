// SPDX-License-Identifier: MIT
#include "update/updater_host.hpp"

#include <utility>

namespace quillbox::update {
namespace {

class PartsHost final : public UpdaterHost {
 public:
  explicit PartsHost(UpdaterHostParts parts) : m(std::move(parts)) {}

  UpdaterConfig updater_config() const override { return m.config; }
  base::HttpHeaders updater_headers() const override { return m.headers; }
  std::optional<std::string> updater_target() const override { return m.target; }
  base::SemVer version() const override { return m.version; }
  std::string product_name() const override { return m.product_name; }
  BundleType bundle_type() const override { return m.bundle_type; }
  std::vector<std::string> process_arguments() const override { return m.process_arguments; }
  quillbox::result<std::filesystem::path> executable_path() const override {
    if (!m.executable_path) return quillbox::fail("the program's path is not known");
    return m.executable_path();
  }
  void exit_cleanup() override {
    if (m.exit_cleanup) m.exit_cleanup();
  }
  void restart() override {
    if (m.restart) m.restart();
  }
  bool installs_packages() const override { return m.installs_packages; }
  bool close_would_be_held() override { return m.close_would_be_held && m.close_would_be_held(); }
  void hand_off_when_closed(std::function<void()> hand_off) override {
    if (m.hand_off_when_closed) {
      m.hand_off_when_closed(std::move(hand_off));
    } else {
      hand_off();
    }
  }

 private:
  // Const because several threads read it without a lock.
  const UpdaterHostParts m;
};

}  // namespace

std::shared_ptr<UpdaterHost> make_updater_host(UpdaterHostParts parts) {
  return std::make_shared<PartsHost>(std::move(parts));
}

}  // namespace quillbox::update
