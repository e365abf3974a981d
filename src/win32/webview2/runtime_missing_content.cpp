// SPDX-License-Identifier: MIT
#include "win32/webview2/runtime_missing_dialog.hpp"

namespace quillbox::host::win32::webview2 {

// Joins fixed text around the address, which goes in unchanged both as the quoted link target and
// as the visible link text.
std::wstring runtime_missing_content(std::wstring_view download_url) {
  const std::wstring url(download_url);
  return L"Could not find the WebView2 Runtime.\n"
         L"\n"
         L"Make sure it is installed or download it from <A href=\"" +
         url + L"\">" + url +
         L"</A>\n"
         L"\n"
         L"You may have it installed on another user account, but it is not available for this one.\n";
}

}  // namespace quillbox::host::win32::webview2
