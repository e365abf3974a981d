// SPDX-License-Identifier: MIT
#pragma once
// The few page-visible forms that differ between the Windows and the Linux web view: how a custom
// scheme is addressed from the page and the operating-system word. Chosen once, here.

#include <string>
#include <string_view>

namespace quillbox::bridge {

struct PlatformForm {
  // True: "<web scheme>://<scheme>.localhost/" (the web view intercepts http/https).
  // False: "<scheme>://localhost/" (a real custom scheme).
  bool scheme_as_subdomain;
  std::string_view os_name;
};

#ifdef _WIN32
inline constexpr PlatformForm platform_form{.scheme_as_subdomain = true, .os_name = "windows"};
#else
inline constexpr PlatformForm platform_form{.scheme_as_subdomain = false, .os_name = "linux"};
#endif

inline constexpr std::string_view bridge_scheme = "ipc";
inline constexpr std::string_view asset_scheme = "frontend";

// The page URL root of a custom scheme, without a trailing slash, e.g. "frontend://localhost".
// `https` picks the web scheme where the scheme is a subdomain of it.
inline std::string custom_scheme_root(std::string_view scheme, bool https, PlatformForm form = platform_form) {
  if (form.scheme_as_subdomain) return std::string(https ? "https" : "http") + "://" + std::string(scheme) + ".localhost";
  return std::string(scheme) + "://localhost";
}

}  // namespace quillbox::bridge
