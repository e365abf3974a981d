// SPDX-License-Identifier: MIT
// A stand-in for the runtime's client DLL: it exports the entry point our loader calls, records
// what it was given (including what the options object answers) and completes with a minimal
// environment object from the message loop, as the real runtime does.
#include <atomic>
#include <string>

#include "fake_webview2_runtime.hpp"
#include "host/win32/webview2/com_memory.hpp"
#include "host/win32/webview2/com_ptr.hpp"
#include "host/win32/webview2/webview2_abi.hpp"

QUILLBOX_WEBVIEW2_ABI_BEGIN

namespace wv = quillbox::host::win32::webview2;

namespace {

FakeRuntimeRecord recorded;

// Just enough of an environment to be handed over and released.
class FakeEnvironment final : public wv::ICoreWebView2Environment {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, wv::iid_of<IUnknown>) || IsEqualIID(riid, wv::iid_of<wv::ICoreWebView2Environment>)) {
      *object = static_cast<wv::ICoreWebView2Environment*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND,
                                                         wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream*, int, LPCWSTR, LPCWSTR,
                                                      wv::ICoreWebView2WebResourceResponse**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* value) override {
    return wv::co_task_copy(std::wstring_view(L"120.0.2210.91"), value);
  }
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(IUnknown*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override { return E_NOTIMPL; }

 private:
  ~FakeEnvironment() = default;
  std::atomic<ULONG> m_references{1};
};

std::wstring take(LPWSTR text) { return wv::take_co_task_string(text).value_or(L"<null>"); }

wv::com_ptr<wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> pending;

void CALLBACK complete_pending(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  auto handler = std::move(pending);
  auto* environment = new FakeEnvironment;
  handler->Invoke(S_OK, environment);
  environment->Release();
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    BOOL first, std::int32_t kind, PCWSTR user_data_folder, IUnknown* options,
    wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  ++recorded.calls;
  recorded.first = first;
  recorded.kind = kind;
  recorded.user_data_folder = user_data_folder ? user_data_folder : L"<null>";
  wv::com_ptr<IUnknown> unknown(options);
  if (auto base = unknown.as<wv::ICoreWebView2EnvironmentOptions>()) {
    LPWSTR text = nullptr;
    base->get_AdditionalBrowserArguments(&text);
    recorded.arguments = take(text);
    base->get_Language(&text);
    recorded.language = take(text);
    base->get_TargetCompatibleBrowserVersion(&text);
    recorded.target_version = take(text);
  }
  if (auto six = unknown.as<wv::ICoreWebView2EnvironmentOptions6>()) {
    recorded.options6 = true;
    six->get_AreBrowserExtensionsEnabled(&recorded.extensions);
  }
  if (auto eight = unknown.as<wv::ICoreWebView2EnvironmentOptions8>()) {
    recorded.options8 = true;
    wv::COREWEBVIEW2_SCROLLBAR_STYLE style{};
    eight->get_ScrollBarStyle(&style);
    recorded.scroll_bar_style = static_cast<std::int32_t>(style);
  }
  if (!handler) return E_POINTER;
  // Like the runtime: the handler is kept and called later from the message loop.
  pending = wv::com_ptr<wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(handler);
  SetTimer(nullptr, 0, 1, complete_pending);
  return S_OK;
}

extern "C" __declspec(dllexport) const FakeRuntimeRecord* fake_runtime_recorded() { return &recorded; }

QUILLBOX_WEBVIEW2_ABI_END
