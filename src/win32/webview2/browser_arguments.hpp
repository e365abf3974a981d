// SPDX-License-Identifier: MIT
#pragma once
// The browser command line the host gives the web-view runtime. Portable: no Win32 here.

#include <cstdint>
#include <optional>
#include <string>

namespace quillbox::host::win32::webview2 {

struct BrowserProxy {
  enum class Kind { http, socks5 };
  Kind kind = Kind::http;
  std::string host;
  std::uint16_t port = 0;
};

struct BrowserArgumentsSettings {
  std::optional<std::string> configured;  // used as is when given
  bool autoplay_without_user_gesture = true;
  std::optional<BrowserProxy> proxy;
};

// The configured arguments when given; otherwise the features the host switches off, then the
// autoplay policy when media may play without a gesture, then the proxy server when one is set.
// Thread: any.
std::string compose_browser_arguments(const BrowserArgumentsSettings& settings);

}  // namespace quillbox::host::win32::webview2
