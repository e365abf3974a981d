// SPDX-License-Identifier: MIT
#pragma once
// The update routine that runs once at every start: check, download, verify, hand over.

#include <functional>
#include <memory>
#include <string_view>

#include "update/update_client.hpp"
#include "update/updater_host.hpp"

namespace quillbox::update {

// Where the routine's lines go. Each call receives one whole line, line feed included.
struct ConsoleLines {
  std::function<void(std::string_view line)> out;
  std::function<void(std::string_view line)> err;

  // Standard output and standard error, each line written with one call and flushed; lines are
  // dropped silently when the process has no console.
  static ConsoleLines standard_streams();
};

// Runs the routine to its end, blocking on the network: build the client, check, and when a newer
// release is listed, download it with one progress line per chunk and hand it over (on Windows the
// process ends there). Where the host cannot install packages it stops after the release's line,
// without downloading. While the page would hold a close request, the hand-off waits for the
// windows to close (host->hand_off_when_closed). Every failure ends only the routine, as one line
// on `console.err`. After a successful install that returns, it calls host->restart(). `options`
// carries test seams only. Thread: any (the asynchronous task pool).
void startup_update(std::shared_ptr<UpdaterHost> host, const ConsoleLines& console = ConsoleLines::standard_streams(),
                    const UpdateCheckOptions& options = {});

}  // namespace quillbox::update
