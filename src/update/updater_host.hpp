// SPDX-License-Identifier: MIT
#pragma once
// What the update client needs from the application: its settings, its identity and its
// lifecycle. The application implements this; tests use a fake.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/http/http_client.hpp"
#include "base/result.hpp"
#include "base/semver.hpp"
#include "base/url/url.hpp"
#include "update/installer_arguments.hpp"
#include "update/update_target.hpp"

namespace quillbox::update {

// The update service's settings as the application read them.
struct UpdaterConfig {
  std::vector<base::Url> endpoints;
  std::string pubkey;  // base64 of a minisign public-key file
  WindowsInstallMode install_mode = WindowsInstallMode::passive;
  std::vector<std::string> installer_args;
  bool dangerous_insecure_transport = false;  // allow http endpoints (local test servers only)
  bool dangerous_accept_invalid_certs = false;
  bool dangerous_accept_invalid_hostnames = false;
};

// Thread: every member may be called from any thread; the handle is shared by the tasks that
// update (a std::shared_ptr), so implementations keep no unguarded mutable state.
class UpdaterHost {
 public:
  virtual ~UpdaterHost() = default;

  virtual UpdaterConfig updater_config() const = 0;
  // Request headers registered with the update service; none in this program.
  virtual base::HttpHeaders updater_headers() const { return {}; }
  // A target key registered with the update service in place of the operating-system word.
  virtual std::optional<std::string> updater_target() const { return std::nullopt; }

  virtual base::SemVer version() const = 0;
  virtual std::string product_name() const = 0;
  virtual BundleType bundle_type() const = 0;
  // The command line as started, program path first, as UTF-8.
  virtual std::vector<std::string> process_arguments() const = 0;
  // The running program's full path; fails with the operating system's message.
  virtual quillbox::result<std::filesystem::path> executable_path() const = 0;

  // The application's exit clean-up, run before an installer takes over.
  virtual void exit_cleanup() = 0;
  // Relaunches the program with the same arguments and ends this process. The real application
  // does not return from it.
  virtual void restart() = 0;

  // Whether a downloaded package can be handed to an installer on this system at all. Where it
  // cannot, the start-up routine stops once it has told of the update: a download would only end
  // in failure, at every start.
  virtual bool installs_packages() const = 0;
  // Whether a close request would be held now: the page listens for it, so it may hold work the
  // user has not saved. Bounded: an application that does not answer in time counts as holding.
  virtual bool close_would_be_held() { return false; }
  // Keeps `hand_off` (it starts the installer and ends the process) for the moment the windows
  // are closed: asks the page to close them, through the normal close request, and runs
  // `hand_off` in place of the normal exit once the last one has gone. Returns at once.
  virtual void hand_off_when_closed(std::function<void()> hand_off) { hand_off(); }
};

// An UpdaterHost made of plain values and callbacks, for the application to fill in.
struct UpdaterHostParts {
  UpdaterConfig config;
  base::HttpHeaders headers;
  std::optional<std::string> target;
  base::SemVer version;
  std::string product_name;
  BundleType bundle_type = BundleType::none;
  std::vector<std::string> process_arguments;
  std::function<quillbox::result<std::filesystem::path>()> executable_path;
  std::function<void()> exit_cleanup;  // may be empty
  std::function<void()> restart;       // may be empty
  bool installs_packages = false;
  std::function<bool()> close_would_be_held;                                 // empty: never held
  std::function<void(std::function<void()> hand_off)> hand_off_when_closed;  // empty: hands off at once
};
std::shared_ptr<UpdaterHost> make_updater_host(UpdaterHostParts parts);

}  // namespace quillbox::update
