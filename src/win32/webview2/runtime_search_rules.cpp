// SPDX-License-Identifier: MIT
#include "win32/webview2/runtime_search_rules.hpp"

#include <algorithm>
#include <array>
#include <cwctype>

namespace quillbox::host::win32::webview2 {

namespace {

// Decides how a web-view runtime is searched for, working on strings and bit sets without touching
// the system. Settings come in through two lookup callbacks; resolve_loader_overrides merges them
// and turns the channel settings into a search kind and a bit set, the two inputs
// channel_search_order needs to list the channels. The remaining functions build registry key
// paths and policy value names, and join, split or classify folder paths. One constant table
// supplies the channel order and GUIDs, and no state changes between calls.
constexpr std::array<ReleaseChannelInfo, 4> channel_table{{
    {ReleaseChannel::stable, L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", L""},
    {ReleaseChannel::beta, L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}", L"beta"},
    {ReleaseChannel::dev, L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}", L"dev"},
    {ReleaseChannel::canary, L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}", L"canary"},
}};

// Gives stable 1, beta 2, dev 4 and canary 8, which together make all_release_channels (15).
std::uint32_t channel_bit(ReleaseChannel channel) { return 1u << static_cast<unsigned>(channel); }

// Strips spaces and tabs only. The result is a view into the caller's text and must not outlive
// it.
std::wstring_view trim(std::wstring_view text) {
  while (!text.empty() && (text.front() == L' ' || text.front() == L'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == L' ' || text.back() == L'\t')) text.remove_suffix(1);
  return text;
}

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The first present source wins; an empty value still counts as present.
std::optional<std::wstring> first_present(std::initializer_list<std::optional<std::wstring>> sources) {
  for (const auto& source : sources)
    if (source) return source;
  return std::nullopt;
}

// Applied after first_present, so a variable set to an empty string first hides the policy and
// then counts as no override.
std::optional<std::wstring> non_empty(std::optional<std::wstring> value) {
  if (value && value->empty()) return std::nullopt;
  return value;
}

}  // namespace

std::span<const ReleaseChannelInfo> release_channels() { return channel_table; }

const ReleaseChannelInfo& release_channel_info(ReleaseChannel channel) {
  // Indexes the table by enum value, so the rows must stay in the order of the ReleaseChannel
  // enumerators.
  return channel_table[static_cast<std::size_t>(channel)];
}

// "0,2" gives 1 | 4 = 5. Empty entries count as stable too, so "2," gives 4 | 1 = 5; only a wholly
// blank text selects all channels.
std::uint32_t parse_release_channels(std::wstring_view text) {
  if (trim(text).empty()) return all_release_channels;
  std::uint32_t channels = 0;
  while (true) {
    const std::size_t comma = text.find(L',');
    // Without a further comma, find returns npos and substr takes the rest of the text as the last
    // entry.
    const std::wstring_view entry = trim(text.substr(0, comma));
    if (entry.size() == 1 && entry[0] >= L'0' && entry[0] <= L'3')
      channels |= 1u << static_cast<unsigned>(entry[0] - L'0');
    else
      channels |= channel_bit(ReleaseChannel::stable);
    if (comma == std::wstring_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return channels;
}

ChannelSearchKind parse_channel_search_kind(std::wstring_view text) {
  return trim(text) == L"1" ? ChannelSearchKind::least_stable : ChannelSearchKind::most_stable;
}

// Follows the table's order, then reverses it for least_stable: channels 5 gives stable, dev or
// dev, stable. Bits beyond the table are ignored, and 0 gives an empty list.
std::vector<ReleaseChannel> channel_search_order(ChannelSearchKind kind, std::uint32_t channels) {
  std::vector<ReleaseChannel> order;
  for (const auto& info : channel_table)
    if (channels & channel_bit(info.channel)) order.push_back(info.channel);
  if (kind == ChannelSearchKind::least_stable) std::reverse(order.begin(), order.end());
  return order;
}

LoaderOverrides resolve_loader_overrides(const SettingLookup& environment, const SettingLookup& policy) {
  LoaderOverrides overrides;
  overrides.browser_executable_folder = non_empty(
      first_present({environment(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"), policy(L"BrowserExecutableFolder")}));
  overrides.user_data_folder =
      non_empty(first_present({environment(L"WEBVIEW2_USER_DATA_FOLDER"), policy(L"UserDataFolder")}));
  overrides.additional_browser_arguments = non_empty(
      first_present({environment(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"), policy(L"AdditionalBrowserArguments")}));
  // The release-channel preference is the older name of the search kind; the newer name wins
  // within each source.
  if (const auto kind = first_present({environment(L"WEBVIEW2_CHANNEL_SEARCH_KIND"),
                                       environment(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE"),
                                       policy(L"ChannelSearchKind"), policy(L"ReleaseChannelPreference")}))
    overrides.search_kind = parse_channel_search_kind(*kind);
  if (const auto channels = first_present({environment(L"WEBVIEW2_RELEASE_CHANNELS"), policy(L"ReleaseChannels")}))
    overrides.channels = parse_release_channels(*channels);
  return overrides;
}

std::vector<std::wstring> policy_value_names(std::wstring_view setting, std::wstring_view app_user_model_id,
                                             std::wstring_view executable_name) {
  // An empty id or executable name is left out, since it could not identify the application.
  std::vector<std::wstring> names;
  if (!app_user_model_id.empty()) names.emplace_back(app_user_model_id);
  if (!executable_name.empty()) names.emplace_back(executable_name);
  // A data folder shared by every application would mix their profiles.
  if (setting != L"UserDataFolder") names.emplace_back(L"*");
  return names;
}

std::wstring append_browser_arguments(std::wstring_view base, std::wstring_view extra) {
  std::wstring arguments(base);
  // The space goes in only between two non-empty parts, so neither a leading nor a trailing one is
  // added.
  if (!base.empty() && !extra.empty()) arguments += L' ';
  arguments += extra;
  return arguments;
}

std::wstring client_state_key(std::wstring_view channel_guid) {
  return L"Software\\Microsoft\\EdgeUpdate\\ClientState\\" + std::wstring(channel_guid);
}

std::wstring clients_key(std::wstring_view channel_guid) {
  return L"Software\\Microsoft\\EdgeUpdate\\Clients\\" + std::wstring(channel_guid);
}

std::wstring policy_key(std::wstring_view setting) {
  return L"Software\\Policies\\Microsoft\\Edge\\WebView2\\" + std::wstring(setting);
}

std::wstring_view architecture_folder(ProcessArchitecture architecture) {
  switch (architecture) {
    case ProcessArchitecture::x86: return L"x86";
    case ProcessArchitecture::x64: return L"x64";
    case ProcessArchitecture::arm64: return L"arm64";
  }
  // Reached only for a value outside the enumerators, which falls back to x64.
  return L"x64";
}

std::wstring client_dll_path(std::wstring_view version_folder, ProcessArchitecture architecture) {
  std::wstring path(version_folder);
  // Avoids a doubled separator; an empty folder gets none, so the result is then a relative path.
  if (!path.empty() && !is_separator(path.back())) path += L'\\';
  path += L"EBWebView\\";
  path += architecture_folder(architecture);
  path += L"\\EmbeddedBrowserWebView.dll";
  return path;
}

// "C:\App\" gives "App", a path without separators is returned whole, and one made only of
// separators gives an empty view. The result points into the caller's text.
std::wstring_view last_path_component(std::wstring_view path) {
  while (!path.empty() && is_separator(path.back())) path.remove_suffix(1);
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

bool is_absolute_path(std::wstring_view path) {
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) return true;
  // The size test comes first because it guards the three index reads. "C:data" and "\data" do not
  // count as absolute.
  return path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
         path[1] == L':' && is_separator(path[2]);
}

// "rt" with "C:\App" gives "C:\App\rt"; an empty executable folder leaves the relative folder
// unchanged.
std::wstring resolve_browser_folder(std::wstring_view folder, std::wstring_view executable_folder) {
  if (is_absolute_path(folder)) return std::wstring(folder);
  std::wstring path(executable_folder);
  if (!path.empty() && !is_separator(path.back())) path += L'\\';
  path += folder;
  return path;
}

bool is_browser_install_folder(std::wstring_view folder) {
  std::wstring normal;
  normal.reserve(folder.size() + 1);
  for (const wchar_t c : folder)
    normal += c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  if (normal.empty() || normal.back() != L'\\') normal += L'\\';
  return normal.find(L"\\edge\\application\\") != std::wstring::npos;
}

}  // namespace quillbox::host::win32::webview2
