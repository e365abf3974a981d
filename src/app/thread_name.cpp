// SPDX-License-Identifier: MIT
#include "app/thread_name.hpp"

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace quillbox::app {

#ifdef _WIN32
void name_current_thread(std::string_view name) {
  // SetThreadDescription exists from Windows 10 1607 on; look it up rather than link it.
  using set_description_fn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_description = reinterpret_cast<set_description_fn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (!set_description) return;
  const std::wstring wide(name.begin(), name.end());  // our thread names are ASCII
  set_description(GetCurrentThread(), wide.c_str());
}
#else
void name_current_thread(std::string_view name) {
  const std::string truncated(name.substr(0, 15));
  pthread_setname_np(pthread_self(), truncated.c_str());
}
#endif

}  // namespace quillbox::app
