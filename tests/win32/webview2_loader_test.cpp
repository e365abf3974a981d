// SPDX-License-Identifier: MIT
// The portable rules of the Windows back end's runtime search and browser command line.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "win32/webview2/browser_arguments.hpp"
#include "win32/webview2/runtime_missing_dialog.hpp"
#include "win32/webview2/runtime_search_rules.hpp"
#include "win32/webview2/runtime_version.hpp"

namespace quillbox::host::win32::webview2 {
namespace {

using Settings = std::map<std::wstring, std::wstring, std::less<>>;

// The result refers to the map and does not copy it, so the map must outlive the lookup. A name
// that is set to an empty text returns that text, while an unset name returns nullopt; the
// override rules depend on this difference.
SettingLookup lookup_in(const Settings& settings) {
  // The map's transparent comparison lets find() take the view without building a string.
  return [&settings](std::wstring_view name) -> std::optional<std::wstring> {
    const auto found = settings.find(name);
    if (found == settings.end()) return std::nullopt;
    return found->second;
  };
}

// 4294967295 is the largest 32-bit number, and one more is refused instead of wrapping to 0.
// Leading zeros are accepted, so 007 reads as 7. Signs, spaces, empty parts, and a missing or
// extra number are refused, and so is a channel suffix, which compare_browser_versions does
// accept.
TEST(RuntimeVersion, ParsesExactlyFourNumbers) {
  struct Case {
    const wchar_t* text;
    std::optional<RuntimeVersion> expected;
  };
  const Case cases[] = {
      {L"120.0.2210.91", RuntimeVersion{{120, 0, 2210, 91}}},
      {L"0.0.0.0", RuntimeVersion{{0, 0, 0, 0}}},
      {L"4294967295.1.2.3", RuntimeVersion{{4294967295u, 1, 2, 3}}},
      {L"007.0.1.2", RuntimeVersion{{7, 0, 1, 2}}},
      {L"4294967296.1.2.3", std::nullopt},
      {L"120.0.2210", std::nullopt},
      {L"120.0.2210.91.1", std::nullopt},
      {L"120.0.2210.91 beta", std::nullopt},
      {L" 120.0.2210.91", std::nullopt},
      {L"120..2210.91", std::nullopt},
      {L"120.0.2210.", std::nullopt},
      {L"+1.0.0.0", std::nullopt},
      {L"-1.0.0.0", std::nullopt},
      {L"a.b.c.d", std::nullopt},
      {L"", std::nullopt},
  };
  for (const auto& c : cases) {
    // Narrows the text one character at a time for the trace, which works because the cases are
    // plain ASCII.
    SCOPED_TRACE(std::string(c.text, c.text + std::wstring_view(c.text).size()));
    EXPECT_EQ(parse_runtime_version(c.text), c.expected);
  }
}

// As text, 99 would sort after 120 and 9 after 10, so the parts have to be compared as numbers.
// Four zeros parse successfully but do not count as an installed version, so callers need both
// checks.
TEST(RuntimeVersion, OrdersNumericallyAndTreatsZeroAsNotInstalled) {
  EXPECT_LT(*parse_runtime_version(L"99.0.9999.99"), *parse_runtime_version(L"120.0.2210.91"));
  EXPECT_LT(*parse_runtime_version(L"120.0.2210.9"), *parse_runtime_version(L"120.0.2210.10"));
  EXPECT_FALSE(is_installed_version(*parse_runtime_version(L"0.0.0.0")));
  EXPECT_TRUE(is_installed_version(*parse_runtime_version(L"0.0.0.1")));
}

// An empty suffix adds nothing, not even the separating space.
TEST(RuntimeVersion, FormatsWithChannelSuffix) {
  const RuntimeVersion version{{143, 0, 3650, 58}};
  EXPECT_EQ(format_browser_version(version, L""), L"143.0.3650.58");
  EXPECT_EQ(format_browser_version(version, L"canary"), L"143.0.3650.58 canary");
}

// The result is the sign of the comparison: -1, 0 or 1. It is nullopt when one side is not a full
// version, as with the three parts of 120.0.2210, so a caller cannot mistake unreadable input for
// equality.
TEST(RuntimeVersion, ComparesIgnoringTheChannelSuffix) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {L"120.0.2210.91", L"120.0.2210.91 beta", 0},
      {L"120.0.2210.91 dev", L"121.0.1.0", -1},
      {L"143.0.3650.58", L"120.0.2210.91 canary", 1},
      {L"120.0.2210", L"120.0.2210.91", std::nullopt},
      {L"", L"1.2.3.4", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::wstring(c.a).size());
    EXPECT_EQ(compare_browser_versions(c.a, c.b), c.expected);
  }
}

// A number n in the list sets bit n: "0,2" gives 1 + 4 = 0b0101. An entry that is not 0 to 3 sets
// bit 0, so "x,3" gives 1 + 8 = 0b1001, and "12" is one invalid entry rather than 1 and 2. Spaces
// around entries are ignored, and a blank list selects every channel.
TEST(ReleaseChannels, ParsesListsAndCountsInvalidEntriesAsStable) {
  struct Case {
    const wchar_t* text;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {L"0,2", 0b0101},
      {L"3", 0b1000},
      {L" 1 , 3 ", 0b1010},
      {L"", all_release_channels},
      {L"  ", all_release_channels},
      {L"9", 0b0001},
      {L"x,3", 0b1001},
      {L"12", 0b0001},
      {L"0,1,2,3", 0b1111},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::wstring_view(c.text).size());
    EXPECT_EQ(parse_release_channels(c.text), c.expected);
  }
}

// The kind sets the direction and the mask removes channels without changing the order: "0,2"
// selects stable and dev, which the least stable search tries as dev, then stable. Text other than
// "1" in these examples falls back to the most stable search.
TEST(ReleaseChannels, SearchOrderFollowsKindAndSelection) {
  using enum ReleaseChannel;
  EXPECT_EQ(channel_search_order(ChannelSearchKind::most_stable, all_release_channels),
            (std::vector{stable, beta, dev, canary}));
  EXPECT_EQ(channel_search_order(ChannelSearchKind::least_stable, all_release_channels),
            (std::vector{canary, dev, beta, stable}));
  EXPECT_EQ(channel_search_order(ChannelSearchKind::least_stable, parse_release_channels(L"0,2")),
            (std::vector{dev, stable}));
  EXPECT_EQ(parse_channel_search_kind(L"1"), ChannelSearchKind::least_stable);
  EXPECT_EQ(parse_channel_search_kind(L"0"), ChannelSearchKind::most_stable);
  EXPECT_EQ(parse_channel_search_kind(L"yes"), ChannelSearchKind::most_stable);
}

TEST(ReleaseChannels, StableIsTheRuntimeRegistrationNotTheBrowser) {
  const auto& stable = release_channel_info(ReleaseChannel::stable);
  EXPECT_EQ(stable.guid, L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}");
  EXPECT_TRUE(stable.suffix.empty());
  EXPECT_EQ(release_channel_info(ReleaseChannel::beta).suffix, L"beta");
  EXPECT_EQ(release_channel_info(ReleaseChannel::dev).suffix, L"dev");
  EXPECT_EQ(release_channel_info(ReleaseChannel::canary).suffix, L"canary");
  // This is the browser's own registration. If a channel carried it, an installed browser would
  // pass for an installed runtime.
  for (const auto& channel : release_channels()) EXPECT_NE(channel.guid, L"{56EB18F8-B008-4CBD-B6D2-8C97FE7E9062}");
}

// The folders and the arguments stay unset rather than empty, so a caller can tell that nobody
// chose them. The search still has usable values: most stable first, over every channel.
TEST(LoaderOverrides, NothingSetMeansDefaults) {
  const Settings none;
  const auto overrides = resolve_loader_overrides(lookup_in(none), lookup_in(none));
  EXPECT_FALSE(overrides.browser_executable_folder);
  EXPECT_FALSE(overrides.user_data_folder);
  EXPECT_FALSE(overrides.additional_browser_arguments);
  EXPECT_EQ(overrides.search_kind, ChannelSearchKind::most_stable);
  EXPECT_EQ(overrides.channels, all_release_channels);
}

// Each setting is decided by itself. The channels come from the variable, so "3" gives 0b1000 and
// the policy's "0" is ignored, while the arguments and the search kind have no variable here and
// come from the policy.
TEST(LoaderOverrides, EnvironmentBeatsPolicyEvenWhenEmpty) {
  const Settings environment{{L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L""},
                             {L"WEBVIEW2_USER_DATA_FOLDER", L"D:\\data"},
                             {L"WEBVIEW2_RELEASE_CHANNELS", L"3"}};
  const Settings policy{{L"BrowserExecutableFolder", L"C:\\Fixed"},
                        {L"UserDataFolder", L"C:\\policy"},
                        {L"AdditionalBrowserArguments", L"--lang=de"},
                        {L"ReleaseChannels", L"0"},
                        {L"ChannelSearchKind", L"1"}};
  // The environment goes first and the policy second. Both have the same type, so the compiler
  // would not notice a swap.
  const auto overrides = resolve_loader_overrides(lookup_in(environment), lookup_in(policy));
  EXPECT_FALSE(overrides.browser_executable_folder) << "an empty variable blocks the policy";
  EXPECT_EQ(overrides.user_data_folder, L"D:\\data");
  EXPECT_EQ(overrides.additional_browser_arguments, L"--lang=de");
  EXPECT_EQ(overrides.channels, 0b1000u);
  EXPECT_EQ(overrides.search_kind, ChannelSearchKind::least_stable);
}

// Most stable is also the default, so a source that should count alone is given "1". Where two
// sources compete, the loser holds "1", and the result would turn to least stable if it were read.
TEST(LoaderOverrides, SearchKindPrecedence) {
  struct Case {
    const char* name;
    Settings environment;
    Settings policy;
    ChannelSearchKind expected;
  };
  const Case cases[] = {
      {"older variable alone", {{L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"1"}}, {}, ChannelSearchKind::least_stable},
      {"newer variable wins over older",
       {{L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"0"}, {L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"1"}},
       {},
       ChannelSearchKind::most_stable},
      {"variable wins over policy",
       {{L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"0"}},
       {{L"ChannelSearchKind", L"1"}},
       ChannelSearchKind::most_stable},
      {"older policy alone", {}, {{L"ReleaseChannelPreference", L"1"}}, ChannelSearchKind::least_stable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both lookups refer to the maps inside the case, which outlive this call.
    EXPECT_EQ(resolve_loader_overrides(lookup_in(c.environment), lookup_in(c.policy)).search_kind, c.expected);
  }
}

// The names run from the most specific to the wildcard: application id, executable name, then "*".
// The data folder gets no wildcard, since one such value would send different applications to the
// same folder. An empty application id is left out instead of becoming an empty name.
TEST(LoaderOverrides, PolicyValueNamesNeverShareTheDataFolder) {
  EXPECT_EQ(policy_value_names(L"BrowserExecutableFolder", L"Maker.App", L"quillbox.exe"),
            (std::vector<std::wstring>{L"Maker.App", L"quillbox.exe", L"*"}));
  EXPECT_EQ(policy_value_names(L"UserDataFolder", L"", L"quillbox.exe"), (std::vector<std::wstring>{L"quillbox.exe"}));
}

// One space joins the two parts, and none is added when either part is empty.
TEST(LoaderOverrides, ArgumentsAreAppended) {
  EXPECT_EQ(append_browser_arguments(L"--a", L"--b"), L"--a --b");
  EXPECT_EQ(append_browser_arguments(L"", L"--b"), L"--b");
  EXPECT_EQ(append_browser_arguments(L"--a", L""), L"--a");
}

// The paths begin at Software and name no root key, so the caller has to choose the registry root.
TEST(RuntimePaths, RegistryKeys) {
  const std::wstring_view guid = release_channel_info(ReleaseChannel::stable).guid;
  EXPECT_EQ(clients_key(guid), L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}");
  EXPECT_EQ(client_state_key(guid),
            L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}");
  EXPECT_EQ(policy_key(L"ReleaseChannels"), L"Software\\Policies\\Microsoft\\Edge\\WebView2\\ReleaseChannels");
}

// The folder may end in a separator without doubling it in the result, and the architecture picks
// the subfolder. For the last component, trailing separators of both kinds are dropped, even
// repeated ones; otherwise the version would come out empty.
TEST(RuntimePaths, ClientDllAndVersionFolder) {
  const std::wstring folder = L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\120.0.2210.91";
  EXPECT_EQ(client_dll_path(folder, ProcessArchitecture::x64),
            folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
  EXPECT_EQ(client_dll_path(folder + L"\\", ProcessArchitecture::arm64),
            folder + L"\\EBWebView\\arm64\\EmbeddedBrowserWebView.dll");
  EXPECT_EQ(client_dll_path(L"rt", ProcessArchitecture::x86), L"rt\\EBWebView\\x86\\EmbeddedBrowserWebView.dll");
  EXPECT_EQ(last_path_component(folder), L"120.0.2210.91");
  EXPECT_EQ(last_path_component(folder + L"\\\\"), L"120.0.2210.91");
  EXPECT_EQ(last_path_component(L"120.0.2210.91"), L"120.0.2210.91");
  EXPECT_EQ(last_path_component(L"C:/x/1.2.3.4/"), L"1.2.3.4");
}

// Paths with a drive letter and network paths come back unchanged, slashes included. The relative
// runtime\131 is joined to the application folder.
TEST(RuntimePaths, FixedFolderResolution) {
  struct Case {
    const wchar_t* folder;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"C:\\Runtime", L"C:\\Runtime"},
      {L"d:/runtime", L"d:/runtime"},
      {L"\\\\server\\share\\rt", L"\\\\server\\share\\rt"},
      {L"runtime\\131", L"C:\\Apps\\Quillbox\\runtime\\131"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::wstring_view(c.folder).size());
    EXPECT_EQ(resolve_browser_folder(c.folder, L"C:\\Apps\\Quillbox\\"), c.expected);
    // The application folder is given with and without its closing backslash, and both must
    // produce the same path.
    EXPECT_EQ(resolve_browser_folder(c.folder, L"C:\\Apps\\Quillbox"), c.expected);
  }
}

// Letter case and the kind of slash do not matter, but folder names have to match as a whole:
// EdgeWebView and MyEdge contain Edge and are still accepted.
TEST(RuntimePaths, RefusesBrowserInstallFolders) {
  EXPECT_TRUE(is_browser_install_folder(L"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\120.0.2210.91"));
  EXPECT_TRUE(is_browser_install_folder(L"c:/program files/microsoft/EDGE/application"));
  EXPECT_FALSE(is_browser_install_folder(L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\120.0.1.2"));
  EXPECT_FALSE(is_browser_install_folder(L"C:\\MyEdge\\Application"));
}

// The disabled features share one switch, because Chromium uses just the last value when a switch
// is repeated. Turning autoplay off drops its switch together with the space before it.
TEST(BrowserArguments, DefaultComposition) {
  BrowserArgumentsSettings settings;
  EXPECT_EQ(compose_browser_arguments(settings),
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
            "--autoplay-policy=no-user-gesture-required");
  settings.autoplay_without_user_gesture = false;
  EXPECT_EQ(compose_browser_arguments(settings), "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection");
}

// The proxy kind becomes the scheme of the address, and the switch is added after the defaults
// without replacing them.
TEST(BrowserArguments, ProxyComesLast) {
  BrowserArgumentsSettings settings;
  settings.proxy = BrowserProxy{BrowserProxy::Kind::socks5, "127.0.0.1", 1080};
  EXPECT_EQ(compose_browser_arguments(settings),
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
            "--autoplay-policy=no-user-gesture-required --proxy-server=socks5://127.0.0.1:1080");
  settings.proxy = BrowserProxy{BrowserProxy::Kind::http, "proxy.lan", 3128};
  EXPECT_TRUE(compose_browser_arguments(settings).ends_with(" --proxy-server=http://proxy.lan:3128"));
}

// Configured arguments also push out the proxy and the disabled features, so whoever sets them has
// to repeat the defaults they want. An empty text counts as configured and gives an empty command
// line, unlike a value that was not set.
TEST(BrowserArguments, ConfiguredArgumentsReplaceEverything) {
  BrowserArgumentsSettings settings;
  settings.configured = "--enable-features=X";
  settings.proxy = BrowserProxy{BrowserProxy::Kind::http, "proxy.lan", 3128};
  EXPECT_EQ(compose_browser_arguments(settings), "--enable-features=X");
  settings.configured = "";
  EXPECT_EQ(compose_browser_arguments(settings), "");
}

// The address appears twice, as the target of the link and as its visible text.
TEST(RuntimeMissingDialog, ContentLinksTheDownloadPage) {
  EXPECT_EQ(runtime_missing_content(L"https://example.test/rt"),
            L"Could not find the WebView2 Runtime.\n\n"
            L"Make sure it is installed or download it from "
            L"<A href=\"https://example.test/rt\">https://example.test/rt</A>\n\n"
            L"You may have it installed on another user account, but it is not available for this one.\n");
  EXPECT_TRUE(runtime_download_url.starts_with(L"https://"));
}

}  // namespace
}  // namespace quillbox::host::win32::webview2
