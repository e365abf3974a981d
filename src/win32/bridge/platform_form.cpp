// SPDX-License-Identifier: MIT
#include "bridge/platform_form.hpp"

namespace quillbox::bridge {

// WebView2 intercepts http/https requests to a "<scheme>.localhost" host instead of custom schemes.
const PlatformForm platform_form{.scheme_as_subdomain = true, .key_from_host = false};

}  // namespace quillbox::bridge
