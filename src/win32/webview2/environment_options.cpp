// SPDX-License-Identifier: MIT
#include "win32/webview2/environment_options.hpp"

#include <atomic>

#include "win32/webview2/com_memory.hpp"
#include "win32/base/wide_text.hpp"

// Builds the COM object that carries the host's settings to the web-view runtime.
// host_environment_options fills a plain value struct from the browser arguments and the user's UI
// language, and make_environment_options copies that struct into a reference-counted object. The
// getters and setters of its three interfaces work on that one copy, so later changes to the
// caller's struct do not reach it. Only the reference count is atomic; the values have no locking
// of their own.
QUILLBOX_WEBVIEW2_ABI_BEGIN

namespace quillbox::host::win32::webview2 {

namespace {

// One object, three vtables: Options6 and Options8 do not derive from the first options interface,
// so QueryInterface must hand out the matching base sub-object.
class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions,
                                 public ICoreWebView2EnvironmentOptions6,
                                 public ICoreWebView2EnvironmentOptions8 {
 public:
  explicit EnvironmentOptions(EnvironmentOptionsValues values) : m_values(std::move(values)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    // IUnknown gets the same base as the first options interface: a direct cast would be ambiguous
    // with three bases, and COM compares IUnknown pointers to tell whether two interfaces belong
    // to one object.
    if (IsEqualIID(riid, iid_of<IUnknown>) || IsEqualIID(riid, iid_of<ICoreWebView2EnvironmentOptions>))
      *object = static_cast<ICoreWebView2EnvironmentOptions*>(this);
    else if (IsEqualIID(riid, iid_of<ICoreWebView2EnvironmentOptions6>))
      *object = static_cast<ICoreWebView2EnvironmentOptions6*>(this);
    else if (IsEqualIID(riid, iid_of<ICoreWebView2EnvironmentOptions8>))
      *object = static_cast<ICoreWebView2EnvironmentOptions8*>(this);
    else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    // The pointer just handed out carries its own reference, which the caller must Release.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return m_references.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG STDMETHODCALLTYPE Release() override {
    // Acquire-release ordering makes earlier uses on other threads happen before the delete. The
    // count is kept in a local because the member is gone afterwards.
    const ULONG left = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return co_task_copy(m_values.additional_browser_arguments, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    return store(m_values.additional_browser_arguments, value);
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return co_task_copy(m_values.language, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return store(m_values.language, value); }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return co_task_copy(m_values.target_compatible_browser_version, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    return store(m_values.target_compatible_browser_version, value);
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    return get_flag(m_values.allow_single_sign_on_using_os_primary_account, allow);
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    // BOOL is an integer, so a value such as 2 also counts as true and reads back as TRUE.
    m_values.allow_single_sign_on_using_os_primary_account = allow != FALSE;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* value) override {
    return get_flag(m_values.are_browser_extensions_enabled, value);
  }
  HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL value) override {
    m_values.are_browser_extensions_enabled = value != FALSE;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE* value) override {
    if (!value) return E_POINTER;
    *value = m_values.scroll_bar_style;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE value) override {
    m_values.scroll_bar_style = value;
    return S_OK;
  }

 private:
  ~EnvironmentOptions() = default;  // only through Release

  // Null unsets the option, while an empty string stays a set value that the getter returns as an
  // allocated empty string. Exceptions become an HRESULT because they must not cross the COM call.
  static HRESULT store(std::optional<std::wstring>& slot, LPCWSTR value) {
    try {
      if (value)
        slot.emplace(value);
      else
        slot.reset();
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  static HRESULT get_flag(bool flag, BOOL* out) {
    if (!out) return E_POINTER;
    *out = flag ? TRUE : FALSE;
    return S_OK;
  }

  // Starts at one for the creator; make_environment_options passes that reference to com_ptr
  // through adopt, which adds none.
  std::atomic<ULONG> m_references{1};
  EnvironmentOptionsValues m_values;
};

}  // namespace

com_ptr<ICoreWebView2EnvironmentOptions> make_environment_options(const EnvironmentOptionsValues& values) {
  return com_ptr<ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions(values));
}

EnvironmentOptionsValues host_environment_options(const BrowserArgumentsSettings& arguments) {
  EnvironmentOptionsValues values;
  values.additional_browser_arguments = base::win32::to_wide(compose_browser_arguments(arguments));
  values.language = user_ui_language();
  return values;
}

std::optional<std::wstring> user_ui_language() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const LCID lcid = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  const int length = LCIDToLocaleName(lcid, name, LOCALE_NAME_MAX_LENGTH, LOCALE_ALLOW_NEUTRAL_NAMES);
  // The length includes the terminating null: "en-US" gives 6 and keeps 5 characters. Zero means
  // failure and 1 an empty name, so both give nullopt.
  if (length <= 1) return std::nullopt;
  return std::wstring(name, static_cast<std::size_t>(length - 1));
}

}  // namespace quillbox::host::win32::webview2

QUILLBOX_WEBVIEW2_ABI_END
