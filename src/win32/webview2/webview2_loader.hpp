// SPDX-License-Identifier: MIT
#pragma once
// Finds the installed web-view runtime and starts an environment from it, without the vendor's
// loader library.
//
// Where it looks, in order:
//  1. Overrides, the environment variable before the group policy of the same setting:
//     WEBVIEW2_BROWSER_EXECUTABLE_FOLDER / BrowserExecutableFolder (a fixed-version runtime folder,
//     relative to the executable's folder unless absolute), WEBVIEW2_USER_DATA_FOLDER / UserDataFolder,
//     WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS / AdditionalBrowserArguments (appended to ours),
//     WEBVIEW2_CHANNEL_SEARCH_KIND / ChannelSearchKind (older: WEBVIEW2_RELEASE_CHANNEL_PREFERENCE /
//     ReleaseChannelPreference) and WEBVIEW2_RELEASE_CHANNELS / ReleaseChannels. Policies live under
//     HKLM, then HKCU, "Software\Policies\Microsoft\Edge\WebView2\<Setting>", value named by the
//     AppUserModelID, the executable's file name, or "*".
//  2. Per channel (stable, beta, dev, canary; reversed for "least stable first"), per machine then
//     per user: "Software\Microsoft\EdgeUpdate\ClientState\{channel}" value "EBWebView", the version
//     folder of the runtime, accepted when its client DLL exists.
//  3. Per channel, per machine then per user, both registry views: the product registration
//     "Software\Microsoft\EdgeUpdate\Clients\{channel}" value "pv" above 0.0.0.0. This proves an
//     install and gives its version; the client DLL is then looked for under the registration's
//     "location" value (its content is not documented; when that fails the runtime counts as
//     present for the version query, but an environment cannot be started from it).
// Packaged (MSIX) runtime installations are not searched: this is an unpackaged desktop program.
// No minimum version is imposed. The runtime DLL, once loaded, stays loaded for the process.

#include <cstdint>
#include <functional>
#include <string>

#include "base/result.hpp"
#include "win32/webview2/com_ptr.hpp"
#include "win32/webview2/environment_options.hpp"
#include "win32/webview2/webview2_abi.hpp"

namespace quillbox::host::win32::webview2 {

// The runtime's own code for how it was found (second argument of its entry point).
enum class RuntimeKind : std::int32_t { installed = 0, fixed_version = 1 };

struct RuntimeLocation {
  std::wstring version_string;  // "a.b.c.d", or "a.b.c.d beta" / " dev" / " canary"
  std::wstring client_dll;      // empty when only the product registration was found
  RuntimeKind kind = RuntimeKind::installed;
};

// Runs the search above. Fails with HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when nothing is found
// and HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED) for a browser folder inside a browser installation.
// Thread: any.
result<RuntimeLocation, HRESULT> find_runtime();

// The version string of the runtime the search finds (same failures as find_runtime). Thread: any.
result<std::wstring, HRESULT> get_available_browser_version();

struct EnvironmentRequest {
  std::wstring user_data_folder;  // absolute and writable; empty leaves the choice to the runtime
  EnvironmentOptionsValues options;
};

// Called once with the environment or the failure code. Never called when the start fails.
using EnvironmentCompleted = std::function<void(result<com_ptr<ICoreWebView2Environment>, HRESULT>)>;

// Loads the runtime found by find_runtime() and asks it for an environment. Requires COM initialised
// apartment-threaded on this thread; `completed` runs later on this thread from its message loop,
// so the caller keeps pumping messages. Fails at once with the search's failure, with the
// loader's code when the runtime DLL or its entry point cannot be loaded, or with the entry
// point's own failure. Thread: UI.
result<void, HRESULT> create_environment_with_options(const EnvironmentRequest& request,
                                                      EnvironmentCompleted completed);

}  // namespace quillbox::host::win32::webview2
