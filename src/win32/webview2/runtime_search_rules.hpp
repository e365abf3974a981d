// SPDX-License-Identifier: MIT
#pragma once
// The pure rules of the runtime search: which channels in which order, how overrides from the
// environment and from group policy combine, where registrations live in the registry and where the
// runtime's client DLL sits. Portable: no Win32 here, so the rules are unit-tested on every platform.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillbox::host::win32::webview2 {

enum class ReleaseChannel { stable, beta, dev, canary };

struct ReleaseChannelInfo {
  ReleaseChannel channel;
  std::wstring_view guid;    // EdgeUpdate registration, with braces
  std::wstring_view suffix;  // appended to the version string; empty for stable
};

// The channels from most to least stable. Thread: any.
std::span<const ReleaseChannelInfo> release_channels();
const ReleaseChannelInfo& release_channel_info(ReleaseChannel channel);

enum class ChannelSearchKind { most_stable, least_stable };

// Bit set of ReleaseChannel values: bit (1 << channel index).
inline constexpr std::uint32_t all_release_channels = 0xf;

// "0,2" style list (0 stable, 1 beta, 2 dev, 3 canary), spaces around entries allowed; an entry that
// is not one of those numbers counts as stable. An empty or blank list gives all channels. Thread: any.
std::uint32_t parse_release_channels(std::wstring_view text);

// "1" means least stable first; anything else most stable first. Thread: any.
ChannelSearchKind parse_channel_search_kind(std::wstring_view text);

// The channels to search, in order. Thread: any.
std::vector<ReleaseChannel> channel_search_order(ChannelSearchKind kind, std::uint32_t channels);

// Looks one setting up; nullopt when absent. An environment variable that is set but empty is
// present (it blocks the policy of the same setting).
using SettingLookup = std::function<std::optional<std::wstring>(std::wstring_view name)>;

// What the environment and policy say, after precedence (environment first, then policy).
struct LoaderOverrides {
  std::optional<std::wstring> browser_executable_folder;     // replaces the search when non-empty
  std::optional<std::wstring> user_data_folder;              // replaces the host's folder when non-empty
  std::optional<std::wstring> additional_browser_arguments;  // appended to the host's arguments
  ChannelSearchKind search_kind = ChannelSearchKind::most_stable;
  std::uint32_t channels = all_release_channels;
};

// `environment` is asked for WEBVIEW2_* variable names, `policy` for the policy setting names
// (BrowserExecutableFolder, UserDataFolder, AdditionalBrowserArguments, ChannelSearchKind,
// ReleaseChannels, ReleaseChannelPreference). Thread: any (as the lookups allow).
LoaderOverrides resolve_loader_overrides(const SettingLookup& environment, const SettingLookup& policy);

// The policy value names tried for a setting, in order: the AppUserModelID (when the process has
// one), the executable's file name, then "*" except for UserDataFolder. Thread: any.
std::vector<std::wstring> policy_value_names(std::wstring_view setting, std::wstring_view app_user_model_id,
                                             std::wstring_view executable_name);

// `base` + " " + `extra`, or whichever of them is non-empty. Thread: any.
std::wstring append_browser_arguments(std::wstring_view base, std::wstring_view extra);

// Registry key paths (below HKLM or HKCU). Thread: any.
std::wstring client_state_key(std::wstring_view channel_guid);  // value "EBWebView": the version folder
std::wstring clients_key(std::wstring_view channel_guid);       // value "pv": the installed version
std::wstring policy_key(std::wstring_view setting);             // value name: the application id

enum class ProcessArchitecture { x86, x64, arm64 };

// The folder name the runtime uses for an architecture: "x86", "x64", "arm64". Thread: any.
std::wstring_view architecture_folder(ProcessArchitecture architecture);

// `<folder>\EBWebView\<arch>\EmbeddedBrowserWebView.dll`. Thread: any.
std::wstring client_dll_path(std::wstring_view version_folder, ProcessArchitecture architecture);

// The last component of a folder path, ignoring trailing separators ("…\Application\120.0.1.2\" ->
// "120.0.1.2"). Thread: any.
std::wstring_view last_path_component(std::wstring_view path);

// A drive path ("C:\", "C:/") or a UNC path ("\\server"). Thread: any.
bool is_absolute_path(std::wstring_view path);

// An absolute folder as is; a relative one joined to the folder of the executable. Thread: any.
std::wstring resolve_browser_folder(std::wstring_view folder, std::wstring_view executable_folder);

// True for a path inside a browser installation ("\Edge\Application\", any case), which the
// runtime refuses to be started from. Thread: any.
bool is_browser_install_folder(std::wstring_view folder);

}  // namespace quillbox::host::win32::webview2
