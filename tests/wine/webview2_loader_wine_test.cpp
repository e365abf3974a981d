// SPDX-License-Identifier: MIT
// Our own runtime binding under Wine: vtable layout, the COM objects we implement, error texts,
// and the runtime search against the prefix's real registry, ending in a call of a stand-in
// runtime DLL through the exact entry point and layout the real one has.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "fake_webview2_runtime.hpp"
#include "win32/webview2/com_callback.hpp"
#include "win32/webview2/com_memory.hpp"
#include "win32/webview2/environment_options.hpp"
#include "win32/webview2/webview2_abi.hpp"
#include "win32/webview2/webview2_error.hpp"
#include "win32/webview2/webview2_loader.hpp"

// The layout and object tests need only the binding itself, while the RuntimeSearch cases drive it
// through registry keys, environment variables and folders that they plant in the Wine prefix.
// Each search case therefore runs inside a fixture that wipes this state before and after it. The
// last case joins both halves: it finds a runtime, loads its DLL, pumps messages until the
// environment arrives, and then reads back what the DLL recorded.
QUILLBOX_WEBVIEW2_ABI_BEGIN

namespace quillbox::host::win32::webview2 {
namespace {

// ---- Layout ----

// GCC's pointer to a virtual member function holds 1 + the byte offset of its vtable slot.
template <class Member>
std::size_t slot_of(Member member) {
  // Mirrors how GCC stores a member function pointer: the function or slot word first, then the
  // adjustment to apply to the object pointer. Only the first word matters here.
  struct Representation {
    std::uintptr_t pointer;
    std::ptrdiff_t adjustment;
  };
  // A compiler that stores member pointers in another size fails here at build time, before the
  // memcpy could read a wrong layout.
  static_assert(sizeof(Member) == sizeof(Representation));
  Representation representation;
  // Copying the bytes is the defined way to look inside a member pointer; a cast to the struct
  // would break the aliasing rules.
  std::memcpy(&representation, &member, sizeof representation);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has a
  // result. After a failure the slot below is still computed, but means nothing.
  EXPECT_EQ(representation.pointer % sizeof(void*), 1u) << "not a virtual function";
  // With 8-byte pointers, slot 3 is stored as 1 + 3 * 8 = 25: 25 % 8 is 1, and (25 - 1) / 8 gives
  // 3 again.
  return (representation.pointer - 1) / sizeof(void*);
}

// One row of the table below; the name is there only to label a failure.
struct SlotCase {
  const char* name;
  std::size_t actual;
  std::size_t expected;
};

// Stringizes the member for the failure label and takes its address from the same token, so the
// label cannot drift from the method that is measured.
#define QUILLBOX_SLOT(member, slot) \
  SlotCase { #member, slot_of(&member), slot }

// COM calls go through the slot number alone, so one method missing or out of order in our
// declarations would make every later call in that interface reach a wrong function. IUnknown
// takes slots 0 to 2, hence 3 for the first method of an interface derived directly from it.
// Extended interfaces go on counting after their base: Controller ends with get_CoreWebView2 at
// 25, so Controller2 starts at 26 and its setter has 27.
TEST(Webview2Abi, EveryMethodTheHostCallsSitsInItsPublishedSlot) {
  // slot_of runs while this array is being filled, so its "not a virtual function" failure appears
  // without the name that the loop below adds.
  const SlotCase cases[] = {
      QUILLBOX_SLOT(ICoreWebView2Environment::CreateCoreWebView2Controller, 3),
      QUILLBOX_SLOT(ICoreWebView2Environment::CreateWebResourceResponse, 4),
      QUILLBOX_SLOT(ICoreWebView2Environment::remove_NewBrowserVersionAvailable, 7),
      QUILLBOX_SLOT(ICoreWebView2Environment10::CreateCoreWebView2ControllerOptions, 20),
      QUILLBOX_SLOT(ICoreWebView2Environment10::CreateCoreWebView2ControllerWithOptions, 21),
      QUILLBOX_SLOT(ICoreWebView2Environment10::CreateCoreWebView2CompositionControllerWithOptions, 22),
      QUILLBOX_SLOT(ICoreWebView2ControllerOptions::put_IsInPrivateModeEnabled, 6),
      QUILLBOX_SLOT(ICoreWebView2Controller::put_IsVisible, 4),
      QUILLBOX_SLOT(ICoreWebView2Controller::put_Bounds, 6),
      QUILLBOX_SLOT(ICoreWebView2Controller::MoveFocus, 12),
      QUILLBOX_SLOT(ICoreWebView2Controller::add_GotFocus, 15),
      QUILLBOX_SLOT(ICoreWebView2Controller::add_LostFocus, 17),
      QUILLBOX_SLOT(ICoreWebView2Controller::Close, 24),
      QUILLBOX_SLOT(ICoreWebView2Controller::get_CoreWebView2, 25),
      QUILLBOX_SLOT(ICoreWebView2Controller2::put_DefaultBackgroundColor, 27),
      QUILLBOX_SLOT(ICoreWebView2::get_Settings, 3),
      QUILLBOX_SLOT(ICoreWebView2::Navigate, 5),
      QUILLBOX_SLOT(ICoreWebView2::add_NavigationStarting, 7),
      QUILLBOX_SLOT(ICoreWebView2::add_ContentLoading, 9),
      QUILLBOX_SLOT(ICoreWebView2::add_NavigationCompleted, 15),
      QUILLBOX_SLOT(ICoreWebView2::AddScriptToExecuteOnDocumentCreated, 27),
      QUILLBOX_SLOT(ICoreWebView2::ExecuteScript, 29),
      QUILLBOX_SLOT(ICoreWebView2::add_WebMessageReceived, 34),
      QUILLBOX_SLOT(ICoreWebView2::add_NewWindowRequested, 44),
      QUILLBOX_SLOT(ICoreWebView2::add_WebResourceRequested, 55),
      QUILLBOX_SLOT(ICoreWebView2::AddWebResourceRequestedFilter, 57),
      QUILLBOX_SLOT(ICoreWebView2::add_WindowCloseRequested, 59),
      QUILLBOX_SLOT(ICoreWebView2::remove_WindowCloseRequested, 60),
      QUILLBOX_SLOT(ICoreWebView2_2::get_Environment, 67),
      QUILLBOX_SLOT(ICoreWebView2_4::add_DownloadStarting, 75),
      QUILLBOX_SLOT(ICoreWebView2_4::remove_DownloadStarting, 76),
      QUILLBOX_SLOT(ICoreWebView2_13::get_Profile, 105),
      QUILLBOX_SLOT(ICoreWebView2_22::AddWebResourceRequestedFilterWithRequestSourceKinds, 123),
      QUILLBOX_SLOT(ICoreWebView2_22::RemoveWebResourceRequestedFilterWithRequestSourceKinds, 124),
      QUILLBOX_SLOT(ICoreWebView2Profile::put_PreferredColorScheme, 9),
      QUILLBOX_SLOT(ICoreWebView2Settings::put_IsScriptEnabled, 4),
      QUILLBOX_SLOT(ICoreWebView2Settings::put_IsStatusBarEnabled, 10),
      QUILLBOX_SLOT(ICoreWebView2Settings::put_AreDevToolsEnabled, 12),
      QUILLBOX_SLOT(ICoreWebView2Settings::put_AreDefaultContextMenusEnabled, 14),
      QUILLBOX_SLOT(ICoreWebView2Settings::put_IsZoomControlEnabled, 18),
      QUILLBOX_SLOT(ICoreWebView2Settings2::put_UserAgent, 22),
      QUILLBOX_SLOT(ICoreWebView2Settings3::put_AreBrowserAcceleratorKeysEnabled, 24),
      QUILLBOX_SLOT(ICoreWebView2Settings4::put_IsGeneralAutofillEnabled, 28),
      QUILLBOX_SLOT(ICoreWebView2Settings5::put_IsPinchZoomEnabled, 30),
      QUILLBOX_SLOT(ICoreWebView2Settings6::put_IsSwipeNavigationEnabled, 32),
      QUILLBOX_SLOT(ICoreWebView2Settings9::put_IsNonClientRegionSupportEnabled, 38),
      QUILLBOX_SLOT(ICoreWebView2WebResourceRequestedEventArgs::put_Response, 5),
      QUILLBOX_SLOT(ICoreWebView2WebResourceRequestedEventArgs::get_ResourceContext, 7),
      QUILLBOX_SLOT(ICoreWebView2WebResourceRequest::get_Headers, 9),
      QUILLBOX_SLOT(ICoreWebView2HttpResponseHeaders::GetIterator, 7),
      QUILLBOX_SLOT(ICoreWebView2WebResourceResponse::put_ReasonPhrase, 9),
      QUILLBOX_SLOT(ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString, 5),
      QUILLBOX_SLOT(ICoreWebView2NavigationStartingEventArgs::put_Cancel, 8),
      QUILLBOX_SLOT(ICoreWebView2NavigationStartingEventArgs::get_NavigationId, 9),
      QUILLBOX_SLOT(ICoreWebView2NewWindowRequestedEventArgs::put_Handled, 6),
      QUILLBOX_SLOT(ICoreWebView2NewWindowRequestedEventArgs::get_WindowFeatures, 10),
      QUILLBOX_SLOT(ICoreWebView2DownloadStartingEventArgs::put_ResultFilePath, 7),
      QUILLBOX_SLOT(ICoreWebView2DownloadStartingEventArgs::put_Handled, 9),
      QUILLBOX_SLOT(ICoreWebView2DownloadStartingEventArgs::GetDeferral, 10),
      QUILLBOX_SLOT(ICoreWebView2EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount, 10),
      QUILLBOX_SLOT(ICoreWebView2EnvironmentOptions6::put_AreBrowserExtensionsEnabled, 4),
      QUILLBOX_SLOT(ICoreWebView2EnvironmentOptions8::put_ScrollBarStyle, 4),
      QUILLBOX_SLOT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::Invoke, 3),
      QUILLBOX_SLOT(ICoreWebView2FocusChangedEventHandler::Invoke, 3),
  };
  // EXPECT keeps the loop going, so a single run lists every shifted slot; the first bad one in an
  // interface usually shows where the declaration went wrong.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.actual, c.expected);
  }
}

// Our IIDs are written as binary literals, where swapped digits are easy to miss. Parsing the text
// form with the system's own function gives an independent value to compare with.
TEST(Webview2Abi, GuidLiteralsMatchTheSystemParser) {
  GUID parsed{};
  ASSERT_EQ(CLSIDFromString(L"{76ECEACB-0462-4D94-AC83-423A6793775E}", &parsed), NOERROR);
  EXPECT_TRUE(IsEqualGUID(parsed, iid_of<ICoreWebView2>));
  ASSERT_EQ(CLSIDFromString(L"{7C7ECF51-E918-5CAF-853C-E9A2BCC27775}", &parsed), NOERROR);
  EXPECT_TRUE(IsEqualGUID(parsed, iid_of<ICoreWebView2EnvironmentOptions8>));
  EXPECT_TRUE(IsEqualGUID(iid_of<IUnknown>, IID_IUnknown));
}

// ---- The COM objects we implement ----

TEST(EnvironmentOptionsObject, AnswersItsInterfacesWithOneIdentity) {
  // The COM identity rule: asking for IUnknown must give the same pointer whichever interface the
  // question goes through. An object with several interface bases has several possible IUnknown
  // pointers, so its QueryInterface must settle on one.
  const auto options = make_environment_options({});
  const auto six = options.as<ICoreWebView2EnvironmentOptions6>();
  const auto eight = options.as<ICoreWebView2EnvironmentOptions8>();
  ASSERT_TRUE(six);
  ASSERT_TRUE(eight);
  EXPECT_EQ(six.as<IUnknown>(), options.as<IUnknown>());
  EXPECT_EQ(eight.as<IUnknown>(), options.as<IUnknown>());
  EXPECT_EQ(eight.as<ICoreWebView2EnvironmentOptions>(), options);

  // Starts as a non-null dummy so that the check below proves QueryInterface cleared it. Callers
  // may rely on a null result when the interface is refused.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(options->QueryInterface(iid_of<ICoreWebView2>, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  // A null output pointer has to be reported, not written through.
  EXPECT_EQ(options->QueryInterface(iid_of<IUnknown>, nullptr), E_POINTER);
}

TEST(EnvironmentOptionsObject, GettersReturnFreshCopiesAndDefaults) {
  // Only two fields are set; the target version, flags and scroll bar style read below are
  // therefore the defaults.
  EnvironmentOptionsValues values;
  values.additional_browser_arguments = L"--a --b";
  values.language = L"de-CH";
  const auto options = make_environment_options(values);

  // The one variable serves all getters: each result is handed to take_co_task_string before the
  // next call overwrites the pointer.
  LPWSTR text = nullptr;
  ASSERT_EQ(options->get_AdditionalBrowserArguments(&text), S_OK);
  EXPECT_EQ(take_co_task_string(text), L"--a --b");
  ASSERT_EQ(options->get_Language(&text), S_OK);
  EXPECT_EQ(take_co_task_string(text), L"de-CH");
  ASSERT_EQ(options->get_TargetCompatibleBrowserVersion(&text), S_OK);
  EXPECT_EQ(take_co_task_string(text), L"143.0.3650.58");
  EXPECT_EQ(options->get_Language(nullptr), E_POINTER);

  // Set to TRUE before each call, so a FALSE afterwards was really written by the getter and is
  // not just the initial value.
  BOOL flag = TRUE;
  ASSERT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&flag), S_OK);
  EXPECT_EQ(flag, FALSE);
  flag = TRUE;
  ASSERT_EQ(options.as<ICoreWebView2EnvironmentOptions6>()->get_AreBrowserExtensionsEnabled(&flag), S_OK);
  EXPECT_EQ(flag, FALSE);
  // Starts at the non-default style for the same reason as the flags above.
  auto style = COREWEBVIEW2_SCROLLBAR_STYLE::fluent_overlay;
  ASSERT_EQ(options.as<ICoreWebView2EnvironmentOptions8>()->get_ScrollBarStyle(&style), S_OK);
  EXPECT_EQ(style, COREWEBVIEW2_SCROLLBAR_STYLE::standard);
}

TEST(EnvironmentOptionsObject, SettersStoreCopies) {
  const auto options = make_environment_options({});
  LPWSTR text = nullptr;
  ASSERT_EQ(options->get_Language(&text), S_OK);
  EXPECT_EQ(text, nullptr) << "unset strings read as null";
  {
    // The source string is overwritten with text of the same length and then destroyed before the
    // getter runs. An object that had kept the caller's pointer could not still answer fr-FR.
    std::wstring language = L"fr-FR";
    ASSERT_EQ(options->put_Language(language.c_str()), S_OK);
    language.assign(L"xx-XX");
  }
  ASSERT_EQ(options->get_Language(&text), S_OK);
  EXPECT_EQ(take_co_task_string(text), L"fr-FR");
  // Null is a valid argument and returns the option to its unset state, which reads as null and
  // not as an empty string.
  ASSERT_EQ(options->put_Language(nullptr), S_OK);
  ASSERT_EQ(options->get_Language(&text), S_OK);
  EXPECT_EQ(text, nullptr);
}

TEST(EnvironmentOptionsObject, HostOptionsCarryComposedArgumentsAndLanguage) {
  // Default input, so the arguments checked here are the host's fixed base set. The final test
  // expects the same text with the environment variable's argument added.
  const EnvironmentOptionsValues values = host_environment_options({});
  EXPECT_EQ(
      values.additional_browser_arguments,
      L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required");
  EXPECT_EQ(values.language, user_ui_language());
  ASSERT_TRUE(values.language);
  EXPECT_FALSE(values.language->empty());
  // Win32 string lengths often count the terminator. Keeping it would leave a NUL inside the
  // wstring, which prints normally but compares unequal.
  EXPECT_EQ(values.language->find(L'\0'), std::wstring::npos);
}

TEST(Callback, AnswersItsOwnInterfaceAndCountsReferences) {
  // The shared_ptr is moved into the lambda, which makes the handler its only owner. The weak_ptr
  // then expires exactly when the handler destroys its callable.
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watch = alive;
  int calls = 0;
  auto handler = make_callback<ICoreWebView2ExecuteScriptCompletedHandler>(
      [alive = std::move(alive), &calls](HRESULT hr, LPCWSTR json) {
        ++calls;
        EXPECT_EQ(hr, S_OK);
        EXPECT_STREQ(json, L"42");
      });
  // The lambda returns nothing, and the handler reports that as S_OK.
  EXPECT_EQ(handler->Invoke(S_OK, L"42"), S_OK);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(handler.as<IUnknown>());
  EXPECT_EQ(handler.as<ICoreWebView2ExecuteScriptCompletedHandler>(), handler);
  // Another completion handler interface must be refused, even though its Invoke also sits in slot
  // 3.
  EXPECT_FALSE(handler.as<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>());

  // The raw pointer stays usable after handler.reset() only because of the AddRef. The count goes
  // from 1 to 2, back to 1 at the reset, and to 0 at the Release, which destroys the object.
  IUnknown* kept = handler.get();
  kept->AddRef();  // as the runtime would
  handler.reset();
  EXPECT_FALSE(watch.expired());
  kept->Release();
  EXPECT_TRUE(watch.expired());
}

TEST(Callback, ResultAndExceptionsStayInsideTheHandler) {
  // A callable that returns an HRESULT has it passed on unchanged, unlike the void one below.
  auto failing = make_callback<ICoreWebView2FocusChangedEventHandler>(
      [](ICoreWebView2Controller*, IUnknown*) -> HRESULT { return E_ABORT; });
  EXPECT_EQ(failing->Invoke(nullptr, nullptr), E_ABORT);
  // A C++ exception must not cross a COM call into the runtime, so Invoke has to catch it and turn
  // it into a failure code.
  auto throwing = make_callback<ICoreWebView2FocusChangedEventHandler>(
      [](ICoreWebView2Controller*, IUnknown*) { throw std::runtime_error("broken"); });
  EXPECT_EQ(throwing->Invoke(nullptr, nullptr), E_UNEXPECTED);
}

TEST(ComMemory, CopiesAndTakesStrings) {
  LPWSTR text = nullptr;
  ASSERT_EQ(co_task_copy(std::wstring_view(L"h\u00e9llo"), &text), S_OK);
  EXPECT_EQ(take_co_task_string(text), L"h\u00e9llo");
  // A default view has a null data pointer and length 0. It must still give an allocated empty
  // string, since a null result means "no value" and comes back as nullopt.
  ASSERT_EQ(co_task_copy(std::wstring_view(), &text), S_OK);
  EXPECT_EQ(take_co_task_string(text), L"");
  EXPECT_EQ(take_co_task_string(nullptr), std::nullopt);
  EXPECT_EQ(co_task_copy(std::wstring_view(L"x"), nullptr), E_POINTER);
}

TEST(Webview2Error, CarriesTheSystemText) {
  const std::string text = webview2_error(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)).text;
  EXPECT_TRUE(text.starts_with("WebView2 error: ")) << text;
  EXPECT_GT(text.size(), std::string("WebView2 error: ").size());
  // System messages normally end in a line break, which has to be trimmed before the text goes
  // into a log line or dialog.
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(text.back(), '\r');
  // A code the system has no message for falls back to its hexadecimal form. The cast is needed
  // because HRESULT is signed and this literal does not fit.
  EXPECT_EQ(webview2_error(static_cast<HRESULT>(0xA00F1234)).text, "WebView2 error: unknown error 0xA00F1234");
}

// ---- The runtime search against the prefix's registry ----

constexpr wchar_t stable_clients[] =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t beta_clients[] = L"Software\\Microsoft\\EdgeUpdate\\Clients\\{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";
constexpr wchar_t stable_client_state[] =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t policy_channels[] = L"Software\\Policies\\Microsoft\\Edge\\WebView2\\ReleaseChannels";
// Variables that steer the search. The fixture clears every entry, so one used by a test but not
// listed here would leak into the next case.
constexpr const wchar_t* loader_variables[] = {
    L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",  L"WEBVIEW2_USER_DATA_FOLDER",    L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
    L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"WEBVIEW2_RELEASE_CHANNELS",
};
// Error 2 wrapped as an HRESULT: 0x80070002.
constexpr HRESULT not_found = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// The view picks the 32-bit or 64-bit side of the registry, and 0 means the process default. A
// failed ASSERT leaves only this helper, not the calling test.
void write_value(HKEY root, const wchar_t* key, const wchar_t* name, const std::wstring& value, REGSAM view) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &handle, nullptr), ERROR_SUCCESS);
  // REG_SZ data is sized in bytes and includes the terminator: "120.0.2210.91" has 13 characters,
  // so (13 + 1) * 2 = 28 bytes.
  EXPECT_EQ(RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(handle);
}

// Deletes in both views, as a test may have written to either. Results are ignored because the key
// is usually absent. RegDeleteKeyExW refuses a key that has subkeys, so tests should write values
// directly in the listed keys.
void delete_key(HKEY root, const wchar_t* key) {
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) RegDeleteKeyExW(root, key, view, 0);
}

// Paths from the search are compared as text, so the expected side needs the same backslashes.
std::wstring dos_path(const std::filesystem::path& path) {
  std::wstring text = path.wstring();
  for (auto& c : text)
    if (c == L'/') c = L'\\';
  return text;
}

// Builds "<root>\<version>\EBWebView\x64\EmbeddedBrowserWebView.dll" from `dll` (or an empty file).
std::filesystem::path make_runtime_folder(const std::filesystem::path& root, const wchar_t* version,
                                          const std::optional<std::filesystem::path>& dll) {
  const auto folder = root / version;
  std::filesystem::create_directories(folder / L"EBWebView" / L"x64");
  const auto target = folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
  if (dll)
    std::filesystem::copy_file(*dll, target, std::filesystem::copy_options::overwrite_existing);
  else {
    // CREATE_ALWAYS truncates an existing file, so the result is empty either way. A failure is
    // only recorded, since this function must return a path.
    const HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
      ADD_FAILURE() << "cannot create " << target;
    else
      CloseHandle(file);
  }
  return folder;
}

// Every case starts from a registry and environment without any runtime; the prefix is shared, so
// each case removes what it wrote (this test runs alone, see tests/wine/CMakeLists.txt).
class RuntimeSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Also cleans before the test, because an earlier run that crashed never reached its TearDown.
    clean();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps folders of separate runs apart.
    m_root = std::filesystem::path(temp) / (L"quillbox-wv2-" + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::create_directories(m_root);
  }
  void TearDown() override {
    clean();
    // The error_code overload does not throw. Removal can fail when a test leaves a DLL from this
    // folder loaded, and that should not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  // Static and repeatable, so a test can also call it between its own cases. A null value removes
  // the variable instead of setting it.
  static void clean() {
    for (const wchar_t* name : loader_variables) SetEnvironmentVariableW(name, nullptr);
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      delete_key(root, stable_clients);
      delete_key(root, beta_clients);
      delete_key(root, stable_client_state);
      delete_key(root, policy_channels);
    }
  }
  std::filesystem::path m_root;
};

TEST_F(RuntimeSearch, DefaultPrefixHasNoRuntime) {
  const auto version = get_available_browser_version();
  ASSERT_FALSE(version);
  EXPECT_EQ(version.error(), not_found);
  bool called = false;
  // A failure to start is reported through the return value alone; the completion must not run as
  // well, or the caller would handle the same error twice.
  const auto started = create_environment_with_options({}, [&](auto) { called = true; });
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), not_found);
  EXPECT_FALSE(called);
}

TEST_F(RuntimeSearch, ProductRegistrationGivesTheVersion) {
  struct Case {
    const char* name;
    HKEY root;
    REGSAM view;
  };
  const Case cases[] = {
      {"per machine, 32-bit view", HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY},
      {"per machine, 64-bit view", HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY},
      {"per user", HKEY_CURRENT_USER, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the registration of the previous case would still be found and hide a search
    // that skips the current location.
    clean();
    write_value(c.root, stable_clients, L"pv", L"120.0.2210.91", c.view);
    const auto version = get_available_browser_version();
    ASSERT_TRUE(version) << std::hex << version.error();
    EXPECT_EQ(*version, L"120.0.2210.91");
    // Registered, but no client DLL to start.
    const auto started = create_environment_with_options({}, [](auto) {});
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), not_found);
  }
}

TEST_F(RuntimeSearch, ZeroVersionMeansNotInstalledAndUserInstallCounts) {
  // An entry of all zeros must neither count as a version nor end the search: the per-user entry
  // added next is still found.
  write_value(HKEY_LOCAL_MACHINE, stable_clients, L"pv", L"0.0.0.0", KEY_WOW64_32KEY);
  EXPECT_FALSE(get_available_browser_version());
  write_value(HKEY_CURRENT_USER, stable_clients, L"pv", L"131.0.2903.40", 0);
  EXPECT_EQ(get_available_browser_version().value_or(L""), L"131.0.2903.40");
}

// Stable is per machine and beta per user. By default stable wins although 121 is the higher
// version, so channel order decides, not version order. Search kind 1 reverses that order, and a
// result from beta carries the channel name after the version.
TEST_F(RuntimeSearch, ChannelsAndTheirOrder) {
  write_value(HKEY_LOCAL_MACHINE, stable_clients, L"pv", L"120.0.2210.91", KEY_WOW64_32KEY);
  write_value(HKEY_CURRENT_USER, beta_clients, L"pv", L"121.0.2277.4", 0);
  EXPECT_EQ(get_available_browser_version().value_or(L""), L"120.0.2210.91");
  SetEnvironmentVariableW(L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"1");
  EXPECT_EQ(get_available_browser_version().value_or(L""), L"121.0.2277.4 beta");
  // Removed first, so that beta is now found because of the channel list alone and not because of
  // the reversed order.
  SetEnvironmentVariableW(L"WEBVIEW2_CHANNEL_SEARCH_KIND", nullptr);
  SetEnvironmentVariableW(L"WEBVIEW2_RELEASE_CHANNELS", L"1");
  EXPECT_EQ(get_available_browser_version().value_or(L""), L"121.0.2277.4 beta");
  // Neither listed channel is registered, and the search must fail rather than fall back to
  // stable.
  SetEnvironmentVariableW(L"WEBVIEW2_RELEASE_CHANNELS", L"2,3");
  EXPECT_FALSE(get_available_browser_version());
}

TEST_F(RuntimeSearch, PolicyAppliesUnlessTheVariableIsSet) {
  write_value(HKEY_LOCAL_MACHINE, stable_clients, L"pv", L"120.0.2210.91", KEY_WOW64_32KEY);
  // The policy is read from the value named "*". Stable is the only channel registered, so a list
  // without it leaves nothing to find.
  write_value(HKEY_CURRENT_USER, policy_channels, L"*", L"2", 0);
  EXPECT_FALSE(get_available_browser_version()) << "policy restricts the search to dev";
  SetEnvironmentVariableW(L"WEBVIEW2_RELEASE_CHANNELS", L"");
  EXPECT_EQ(get_available_browser_version().value_or(L""), L"120.0.2210.91")
      << "an empty variable blocks the policy and means every channel";
}

TEST_F(RuntimeSearch, ClientStateFolderNeedsItsDll) {
  // The DLL is an empty file with no version resource, so the 122 expected below can only come
  // from the folder's name.
  const auto folder = make_runtime_folder(m_root, L"122.0.2365.92", std::nullopt);
  write_value(HKEY_LOCAL_MACHINE, stable_client_state, L"EBWebView", dos_path(folder), KEY_WOW64_32KEY);
  // A competing registration with another version: while the folder has its DLL, 122 is reported,
  // and the 120 here is the fallback once the DLL is gone.
  write_value(HKEY_LOCAL_MACHINE, stable_clients, L"pv", L"120.0.2210.91", KEY_WOW64_32KEY);
  const auto runtime = find_runtime();
  ASSERT_TRUE(runtime);
  EXPECT_EQ(runtime->version_string, L"122.0.2365.92");
  EXPECT_EQ(runtime->client_dll, dos_path(folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll"));
  EXPECT_EQ(runtime->kind, RuntimeKind::installed);
  // An empty file is no loadable DLL: the start fails at once and nothing completes.
  bool called = false;
  const auto started = create_environment_with_options({}, [&](auto) { called = true; });
  ASSERT_FALSE(started);
  EXPECT_FALSE(called);

  std::filesystem::remove(folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll");
  EXPECT_EQ(get_available_browser_version().value_or(L""), L"120.0.2210.91") << "a stale folder is skipped";
}

TEST_F(RuntimeSearch, BrowserFolderOverride) {
  SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", dos_path(m_root / L"missing").c_str());
  EXPECT_EQ(get_available_browser_version().error(), not_found);
  // This folder is not created here, yet the error differs from the missing folder above: the
  // location itself is rejected, before its contents matter.
  SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",
                          L"C:\\Program Files\\Microsoft\\Edge\\Application\\1.2.3.4");
  EXPECT_EQ(get_available_browser_version().error(), HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED));
  SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"");
  write_value(HKEY_CURRENT_USER, stable_clients, L"pv", L"120.0.2210.91", 0);
  EXPECT_EQ(get_available_browser_version().value_or(L""), L"120.0.2210.91") << "empty means no fixed folder";
}

// The macro has to hold an absolute Unix path. Without a leading slash, "Z:" plus the path would
// be relative to the current directory of that drive.
std::filesystem::path fake_runtime_dll() {
  // The build tree is reached through Wine's drive for the Unix root.
  return std::filesystem::path(L"Z:" + std::filesystem::path(QUILLBOX_FAKE_RUNTIME_DLL).wstring());
}

// Runs the thread's message loop until a callback dispatched from it sets the flag, which is why
// the flag is taken by reference. It gives up after 10 seconds without reporting it, so callers
// must check the flag themselves.
void pump_until(const bool& done) {
  const ULONGLONG deadline = GetTickCount64() + 10000;
  MSG message;
  while (!done && GetTickCount64() < deadline) {
    // The 100 ms limit lets the loop look at the deadline even when no message comes. The queue is
    // then emptied completely, because this wait does not wake for messages that an earlier peek
    // already saw and left behind.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
}

TEST_F(RuntimeSearch, FixedFolderStartsTheRuntimeThroughItsEntryPoint) {
  ASSERT_TRUE(std::filesystem::exists(fake_runtime_dll())) << fake_runtime_dll();
  // The folder name is deliberately no version number, so the version found below has to be read
  // from the DLL.
  const auto folder = make_runtime_folder(m_root, L"fixed", fake_runtime_dll());
  SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", dos_path(folder).c_str());
  SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", L"--remote-debugging-port=9222");
  // Completion arrives through this thread's message loop, hence the single-threaded apartment.
  // SUCCEEDED also accepts S_FALSE, for a thread already initialized, which needs the matching
  // CoUninitialize just the same.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));

  const auto runtime = find_runtime();
  ASSERT_TRUE(runtime) << std::hex << runtime.error();
  EXPECT_EQ(runtime->kind, RuntimeKind::fixed_version);
  EXPECT_EQ(runtime->version_string, L"143.0.3650.58") << "the DLL's product version";

  EnvironmentRequest request;
  request.user_data_folder = dos_path(m_root / L"profile");
  request.options = host_environment_options({});
  // Replaces the user's UI language, so the value recorded by the DLL can be compared with a fixed
  // text.
  request.options.language = L"en-GB";
  // The completion writes to these locals by reference, so the test must pump until it has run
  // before they go out of scope. The outcome starts as a failure so that only the callback can
  // make it S_OK.
  bool done = false;
  com_ptr<ICoreWebView2Environment> environment;
  HRESULT outcome = E_FAIL;
  const auto started = create_environment_with_options(request, [&](auto created) {
    done = true;
    outcome = created ? S_OK : created.error();
    if (created) environment = *created;
  });
  ASSERT_TRUE(started) << std::hex << started.error();
  EXPECT_FALSE(done) << "completion comes from the message loop";
  pump_until(done);
  ASSERT_TRUE(done);
  ASSERT_EQ(outcome, S_OK);
  ASSERT_TRUE(environment);
  LPWSTR version = nullptr;
  // This differs from the 143 that the search reported, so the answer must have come from the
  // environment object itself, through our vtable declaration.
  ASSERT_EQ(environment->get_BrowserVersionString(&version), S_OK);
  EXPECT_EQ(take_co_task_string(version), L"120.0.2210.91");

  // GetModuleHandleW finds only modules that are already loaded and takes no reference, so it does
  // not keep the DLL alive by itself.
  const HMODULE module = GetModuleHandleW(runtime->client_dll.c_str());
  ASSERT_NE(module, nullptr) << "the runtime DLL stays loaded";
  // The step through void (*)() avoids GCC's warning about casts between unlike function types.
  // The signature itself is not checked and must match the DLL's export.
  const auto record_function = reinterpret_cast<FakeRuntimeRecordFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "fake_runtime_recorded")));
  ASSERT_NE(record_function, nullptr);
  // Refers to data inside the DLL, so it is valid only while that module stays loaded.
  const FakeRuntimeRecord& record = *record_function();
  EXPECT_EQ(record.calls, 1);
  EXPECT_EQ(record.first, TRUE);
  EXPECT_EQ(record.kind, 1);
  EXPECT_EQ(record.user_data_folder, request.user_data_folder);
  // The variable's arguments are appended after the host's own, separated by a space, and do not
  // replace them.
  EXPECT_EQ(record.arguments,
            L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
            L"--autoplay-policy=no-user-gesture-required --remote-debugging-port=9222");
  EXPECT_EQ(record.language, L"en-GB");
  EXPECT_EQ(record.target_version, L"143.0.3650.58");
  EXPECT_TRUE(record.options6);
  EXPECT_EQ(record.extensions, FALSE);
  EXPECT_TRUE(record.options8);
  EXPECT_EQ(record.scroll_bar_style, 0);
  // The last reference has to go before COM shuts down; otherwise the com_ptr would release the
  // object at the end of the scope, after CoUninitialize.
  environment.reset();
  CoUninitialize();
}

}  // namespace
}  // namespace quillbox::host::win32::webview2

QUILLBOX_WEBVIEW2_ABI_END
