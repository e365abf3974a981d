// SPDX-License-Identifier: MIT
#pragma once
// The environment-options object the host hands to the runtime when it creates an environment.
// It answers QueryInterface for IUnknown, ICoreWebView2EnvironmentOptions (arguments, language,
// target version, single sign-on), ICoreWebView2EnvironmentOptions6 (browser extensions) and
// ICoreWebView2EnvironmentOptions8 (scroll-bar style); the runtime uses its defaults for the
// option interfaces it does not get. String getters return CoTaskMemAlloc copies (null when
// unset); setters store copies.

#include <optional>
#include <string>

#include "win32/webview2/browser_arguments.hpp"
#include "win32/webview2/com_ptr.hpp"
#include "win32/webview2/webview2_abi.hpp"

namespace quillbox::host::win32::webview2 {

// The runtime version whose interfaces the host's declarations cover.
inline constexpr wchar_t target_compatible_browser_version[] = L"143.0.3650.58";

struct EnvironmentOptionsValues {
  std::optional<std::wstring> additional_browser_arguments;
  std::optional<std::wstring> language;  // BCP-47 tag, e.g. "en-US"
  std::optional<std::wstring> target_compatible_browser_version{
      std::wstring(webview2::target_compatible_browser_version)};
  bool allow_single_sign_on_using_os_primary_account = false;
  bool are_browser_extensions_enabled = false;
  COREWEBVIEW2_SCROLLBAR_STYLE scroll_bar_style = COREWEBVIEW2_SCROLLBAR_STYLE::standard;
};

// A new options object holding `values`. Thread: any; the object is then used on the UI thread.
com_ptr<ICoreWebView2EnvironmentOptions> make_environment_options(const EnvironmentOptionsValues& values);

// The host's options: the composed browser arguments, the user's UI language, our target version,
// extensions off and the runtime's default scroll bars. Thread: any.
EnvironmentOptionsValues host_environment_options(const BrowserArgumentsSettings& arguments);

// The locale name of the user's default UI language (LCIDToLocaleName of GetUserDefaultUILanguage,
// neutral names allowed), e.g. "en-US" or "de"; nullopt when the system has none. Thread: any.
std::optional<std::wstring> user_ui_language();

}  // namespace quillbox::host::win32::webview2
