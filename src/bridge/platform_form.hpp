// SPDX-License-Identifier: MIT
#pragma once
// The few page-visible forms that differ between the Windows and the Linux web view: how a custom
// scheme is addressed from the page and how the invoke key reaches a
// document. The back end chooses them once (src/gtk/bridge, src/win32/bridge).

#include <string>
#include <string_view>

namespace quillbox::bridge {

struct PlatformForm {
  // True: "<web scheme>://<scheme>.localhost/" (the web view intercepts http/https).
  // False: "<scheme>://localhost/" (a real custom scheme).
  bool scheme_as_subdomain;
  // True where the web view runs a view's scripts in the page's popups too, so that the key is
  // handed over per document instead of being written into the scripts.
  bool key_from_host = false;
};

// This build's forms. Thread: any.
extern const PlatformForm platform_form;

inline constexpr std::string_view bridge_scheme = "ipc";
inline constexpr std::string_view asset_scheme = "frontend";

// The page URL root of a custom scheme, without a trailing slash, e.g. "frontend://localhost".
// `https` picks the web scheme where the scheme is a subdomain of it.
inline std::string custom_scheme_root(std::string_view scheme, bool https, PlatformForm form = platform_form) {
  if (form.scheme_as_subdomain)
    return std::string(https ? "https" : "http") + "://" + std::string(scheme) + ".localhost";
  return std::string(scheme) + "://localhost";
}

}  // namespace quillbox::bridge
