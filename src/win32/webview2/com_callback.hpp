// SPDX-License-Identifier: MIT
#pragma once
// Implements a one-method handler interface (completion or event handler) from a callable.
//
//   auto handler = make_callback<ICoreWebView2ExecuteScriptCompletedHandler>(
//       [](HRESULT hr, LPCWSTR json) { ...; return S_OK; });
//
// The object answers QueryInterface for IUnknown and the handler's own IID, and its reference count
// is real: the runtime may keep the handler after the registering call returns. The callable may
// return HRESULT or void (meaning S_OK). An exception escaping it becomes E_UNEXPECTED instead of
// unwinding through the runtime's frames. Thread: the callable runs on the thread the runtime calls
// back on (the UI thread for everything the host registers); the reference count is atomic.

#include <atomic>
#include <functional>
#include <type_traits>
#include <utility>

#include "win32/webview2/com_ptr.hpp"

QUILLBOX_WEBVIEW2_ABI_BEGIN

namespace quillbox::host::win32::webview2 {

namespace detail {

template <class Interface, class Invoke>
class callback;

template <class Interface, class... Args>
class callback<Interface, HRESULT (Interface::*)(Args...)> final : public Interface {
 public:
  template <class Fn>
  explicit callback(Fn&& fn) : m_fn(adapt(std::forward<Fn>(fn))) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, iid_of<IUnknown>) || IsEqualIID(riid, iid_of<Interface>)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return m_references.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    try {
      return m_fn(args...);
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

 private:
  using function = std::function<HRESULT(Args...)>;

  template <class Fn>
  static function adapt(Fn&& fn) {
    if constexpr (std::is_void_v<std::invoke_result_t<Fn&, Args...>>) {
      return [f = std::forward<Fn>(fn)](Args... args) mutable {
        f(args...);
        return S_OK;
      };
    } else {
      return function(std::forward<Fn>(fn));
    }
  }

  ~callback() = default;  // only through Release

  std::atomic<ULONG> m_references{1};
  function m_fn;
};

}  // namespace detail

// A new handler object holding `fn`; the returned pointer owns the only reference.
template <class Interface, class Fn>
com_ptr<Interface> make_callback(Fn&& fn) {
  using impl = detail::callback<Interface, decltype(&Interface::Invoke)>;
  return com_ptr<Interface>::adopt(new impl(std::forward<Fn>(fn)));
}

}  // namespace quillbox::host::win32::webview2

QUILLBOX_WEBVIEW2_ABI_END
