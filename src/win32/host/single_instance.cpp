// SPDX-License-Identifier: MIT
// The claim is a named mutex in the session's namespace (the system drops it with its holder,
// so a crashed instance never blocks the next start). Later starts find the holder through a
// message-only window of a private class named like the claim, and post it one message; the
// holder's answer is only ever to bring its own window to the front.
#include "host/single_instance.hpp"

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "win32/base/wide_text.hpp"
#include "win32/base/unique_handle.hpp"

namespace quillbox::host {
namespace {

constexpr wchar_t listener_class_name[] = L"QuillboxInstance";
constexpr UINT activate_message = WM_APP + 1;
// How long a later start looks for the holder's window: the holder claims first and makes the
// window right after, so this covers only a holder that is still starting.
constexpr DWORD find_patience_ms = 3000;

using unique_handle = base::win32::unique_handle<HANDLE, CloseHandle>;

void ask_holder_to_activate(const std::wstring& window_name) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (HWND holder = FindWindowExW(HWND_MESSAGE, nullptr, listener_class_name, window_name.c_str())) {
      DWORD process = 0;
      GetWindowThreadProcessId(holder, &process);
      // This start is what the user just did, so it may pass the foreground on to the holder.
      if (process != 0) AllowSetForegroundWindow(process);
      PostMessageW(holder, activate_message, 0, 0);
      return;
    }
    if (GetTickCount() - start >= find_patience_ms) return;
    Sleep(50);
  }
}

}  // namespace

struct SingleInstance::Impl {
  unique_handle mutex;
  HWND listener = nullptr;
  std::function<void()> activate;

  ~Impl() {
    if (listener) {
      SetWindowLongPtrW(listener, GWLP_USERDATA, 0);
      DestroyWindow(listener);
    }
  }

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<Impl*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (message == activate_message) {
      auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      // The window procedure is a C frame: nothing may unwind through it.
      if (self && self->activate) {
        try {
          self->activate();
        } catch (...) {}
      }
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }
};

SingleInstance::SingleInstance(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

SingleInstance::~SingleInstance() = default;

result<std::unique_ptr<SingleInstance>> SingleInstance::claim(const std::string& name, const std::filesystem::path&) {
  const std::wstring wide_name = base::win32::to_wide(name);
  auto impl = std::make_unique<Impl>();
  SetLastError(ERROR_SUCCESS);
  impl->mutex.reset(CreateMutexW(nullptr, FALSE, (L"Local\\Quillbox.instance." + wide_name).c_str()));
  if (!impl->mutex) return fail("cannot create the instance mutex (os error " + std::to_string(GetLastError()) + ")");
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    impl->mutex.reset();
    ask_holder_to_activate(wide_name);
    return std::unique_ptr<SingleInstance>();
  }

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &Impl::procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = listener_class_name;
  RegisterClassExW(&window_class);
  // Without its window the claim still holds; later starts then end without bringing the
  // window forward.
  impl->listener = CreateWindowExW(0, listener_class_name, wide_name.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   instance, impl.get());
  return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(impl)));
}

void SingleInstance::on_activation(std::function<void()> activate) { m_impl->activate = std::move(activate); }

}  // namespace quillbox::host
