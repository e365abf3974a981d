// SPDX-License-Identifier: MIT
#pragma once
// What the host's own status screen says when the page cannot be shown: why, and how it will
// come back. The screen is a document of the host's, never the application: it gets no bridge
// scripts and no key, and it keeps the window's title.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace quillbox::host {

enum class LoadFailure {
  offline,       // the system has no network
  unreachable,   // the name did not resolve, the connection was refused, reset or failed
  server_error,  // the server answered the document with an HTTP error status
  timed_out,     // nothing arrived in time
  crashed,       // the page's process kept ending; no automatic retry
};

struct StatusScreen {
  LoadFailure failure = LoadFailure::unreachable;
  // The status the server answered with (server_error only).
  std::optional<int> http_status;
  // What Retry loads: the address that failed (http or https), or the application's.
  std::string retry_url;
  // When the host retries by itself; none when it waits for the user.
  std::optional<std::chrono::seconds> retry_in;
};

// Renders the status screen as one self-contained HTML document (no outside resources).
// Thread: any.
using StatusScreenRenderer = std::function<std::string(const StatusScreen& screen)>;

// The quiet sign of life a first load shows once it has taken a while (drawn natively, over the
// web view, since replacing the document would cancel the load).
inline constexpr const char* loading_text = "Connecting\u2026";

// The question put to the user while the page's process does not respond.
inline constexpr const char* unresponsive_title = "The page is not responding";
inline constexpr const char* unresponsive_text =
    "The page has stopped responding. You can wait for it to recover, or reload it.";
inline constexpr const char* unresponsive_wait = "Wait";
inline constexpr const char* unresponsive_reload = "Reload";

}  // namespace quillbox::host
