// SPDX-License-Identifier: MIT
#pragma once
// What a web view is made from. Platform-neutral: the back end maps these onto its engine.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/http/scheme_message.hpp"
#include "host/geometry.hpp"
#include "host/load_supervisor.hpp"
#include "host/status_screen.hpp"
#include "host/theme.hpp"

namespace quillbox::host {

// Answers through the responder, from any thread; the web view host carries the answer to the
// UI thread. Thread: UI.
using WebSchemeHandler = std::function<void(base::SchemeRequest request, base::SchemeResponder responder)>;
// A text the main frame posted on the message channel, with the origin (or address) of the
// document that posted it, as the engine tells it rather than as the page claims it. Texts from
// a document that is no longer the committed one never arrive. Thread: UI.
using WebMessageHandler = std::function<void(std::string_view page_url, std::string_view text)>;

// A file drag over the web view. Positions are physical pixels relative to the web view.
struct FileDragEvent {
  enum class Kind { enter, over, drop, leave };
  Kind kind = Kind::enter;
  std::vector<std::string> paths;  // enter and drop only
  PhysicalPosition position;       // all but leave
};
// Thread: UI.
using FileDragHandler = std::function<void(const FileDragEvent&)>;

// Larger request bodies are answered by the back end itself with 413 and
// "request body too large", without being copied.
inline constexpr std::size_t max_web_request_body = 64 * 1024 * 1024;

// Whether a "Content-Length" among `headers` announces more than max_web_request_body, so that
// the body can be refused before a byte of it is read. Thread: any.
inline bool announces_body_over_cap(const base::HttpHeaders& headers) {
  constexpr std::string_view content_length = "content-length";
  for (const auto& [name, value] : headers) {
    if (name.size() != content_length.size() ||
        !std::equal(name.begin(), name.end(), content_length.begin(), [](char a, char b) {
          return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
        })) {
      continue;
    }
    std::uint64_t length = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
    if (ec == std::errc::result_out_of_range) return true;
    if (ec == std::errc() && end == value.data() + value.size() && length > max_web_request_body) return true;
  }
  return false;
}

struct WebCustomScheme {
  std::string name;  // e.g. "ipc"
  WebSchemeHandler handler;
  // Asked with the request's method, URL and headers (no body) before the back end touches the
  // body; false passes the request on with an empty body, never read. True only for the host's
  // own page script (its key proves it). The key is no proof that the body is safe to open: a
  // back end whose engine crashes on some bodies answers a body it cannot vouch for itself,
  // unread. Thread: UI.
  std::function<bool(const base::SchemeRequest& head)> may_read_body;
};

struct WebViewOptions {
  std::string label;
  std::string url;  // loaded when the web view is created
  // The engine's persistent profile (cookies, local storage, cache); created with its
  // parents when missing.
  std::filesystem::path data_directory;
  // Where downloads are saved: the user's download folder, the same the page is told. Empty: the
  // engine's own choice.
  std::filesystem::path download_directory;
  // Installed at document start in the main frame, in this order, before the page's scripts.
  std::vector<std::string> scripts;
  // Registered as secure and CORS-enabled. A scheme without a handler answers 404.
  std::vector<WebCustomScheme> schemes;
  // Where the engine serves the schemes as "<web scheme>://<name>.localhost" (Windows): https
  // instead of http.
  bool https_schemes = false;
  // Reached from the page as window.ipc.postMessage(text) (main frame only).
  WebMessageHandler message_handler;
  // When set, the host takes file drops away from the page and reports them here.
  FileDragHandler file_drop_handler;
  // Evaluated in each document that this web view's main frame commits, and in no other view's
  // (the engine may give the page's popups the scripts above, but never this). Empty: none.
  std::string committed_script;
  // The document that registered with the host is gone: the main frame committed a new one
  // (not a same-document navigation), the page's process ended, the page closed itself, the
  // host's status screen replaced it, or the web view went. Whatever it registered goes with
  // it. Thread: UI.
  std::function<void()> document_ended;
  // The host's status screen for loads that fail and pages that keep crashing; null leaves
  // failures to the engine's own pages.
  StatusScreenRenderer render_status;
  // How failed loads are retried and crashed pages reloaded (app_url defaults to url).
  LoadSupervisorOptions recovery;
  bool focus = true;
  Theme theme = Theme::light;
};

}  // namespace quillbox::host
