// SPDX-License-Identifier: MIT
#include "win32/webview2/browser_arguments.hpp"

namespace quillbox::host::win32::webview2 {

std::string compose_browser_arguments(const BrowserArgumentsSettings& settings) {
  if (settings.configured) return *settings.configured;
  std::string arguments = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
  if (settings.autoplay_without_user_gesture) arguments += " --autoplay-policy=no-user-gesture-required";
  if (settings.proxy) {
    arguments +=
        settings.proxy->kind == BrowserProxy::Kind::socks5 ? " --proxy-server=socks5://" : " --proxy-server=http://";
    arguments += settings.proxy->host;
    arguments += ':';
    arguments += std::to_string(settings.proxy->port);
  }
  return arguments;
}

}  // namespace quillbox::host::win32::webview2
