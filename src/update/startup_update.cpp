// SPDX-License-Identifier: MIT
#include "update/startup_update.hpp"

#include <cstdio>
#include <functional>
#include <string>

#include "update/installer.hpp"

namespace quillbox::update {
namespace {

// Runs one update attempt from start to end and reports each stage as a console line. The client
// is built, asked for a release, and the result is passed to the installer; each step needs the
// one before it, and the first failure prints its line and returns. Only an install that succeeds
// and returns leads to the restart. Each line is flushed at once, so it is not left in a buffer if
// the process ends during the install.
void write_line(std::FILE* stream, std::string_view line) {
  // One fwrite per line: the C stream lock keeps it whole against other writers.
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

}  // namespace

ConsoleLines ConsoleLines::standard_streams() {
  return {[](std::string_view line) { write_line(stdout, line); },
          [](std::string_view line) { write_line(stderr, line); }};
}

void startup_update(std::shared_ptr<UpdaterHost> host, const ConsoleLines& console, const UpdateCheckOptions& options) {
  auto out = [&](const std::string& line) {
    if (console.out) console.out(line);
  };
  auto err = [&](const std::string& line) {
    if (console.err) console.err(line);
  };

  auto client = UpdateClient::build(host, options);
  if (!client) {
    err("Updater initialization error: " + client.error().text() + "\n");
    return;
  }
  auto found = client->check();
  if (!found) {
    err("Update check error: " + found.error().text() + "\n");
    return;
  }
  if (!found->has_value()) {
    out(host->product_name() + " is up to date\n");
    return;
  }
  const UpdateInfo& update = **found;
  out("Update available: " + update.version + "\n");
  if (!host->installs_packages()) {
    out("Updates are installed through the system's package manager\n");
    return;
  }

  const DownloadProgress progress{
      .on_chunk =
          [&](std::uint64_t chunk_length, std::optional<std::uint64_t> total) {
            out("Downloaded " + std::to_string(chunk_length) +
                " bytes, total: " + (total ? "Some(" + std::to_string(*total) + ")" : std::string("None")) + "\n");
          },
      .on_finished = [&] { out("Update download finished\n"); },
  };
  auto bytes = download(update, progress);
  if (!bytes) {
    err("Update install error: " + bytes.error().text() + "\n");
    return;
  }
  // Ending the process now would throw away what the page has not saved: when it would keep its
  // window open, it is asked first, and the installer starts once the window has closed.
  bool deferred = false;
  auto installed = install(update, *bytes, [&](std::function<void()> hand_off) {
    if (!host->close_would_be_held()) {
      hand_off();
      return;
    }
    deferred = true;
    out("Update ready: installing when the window is closed\n");
    host->hand_off_when_closed(std::move(hand_off));
  });
  if (!installed) {
    err("Update install error: " + installed.error().text() + "\n");
    return;
  }
  if (deferred) return;
  out("Update installed successfully\n");
  host->restart();
}

}  // namespace quillbox::update
