// SPDX-License-Identifier: MIT
#include "bridge/platform_form.hpp"

namespace quillbox::bridge {

// WebKitGTK serves custom schemes as schemes of their own, and runs a view's scripts in the
// page's popups too: the key is handed over per document.
const PlatformForm platform_form{.scheme_as_subdomain = false, .key_from_host = true};

}  // namespace quillbox::bridge
