// SPDX-License-Identifier: MIT
#include "app/context_thread.hpp"

#include <cstring>
#include <memory>
#include <string>

#include <windows.h>

#include "win32/base/system_error.hpp"

namespace quillbox::app {
namespace {

// Runs a piece of work on a new, named thread with its own stack size and blocks until it ends.
// The work travels in a ThreadStart on the caller's stack, through thread_main to run_start, which
// names the thread before calling it. Failures to create or join the thread come back as error
// text.
constexpr const char* thread_name = "create-context";

std::string position(const std::source_location& where) {
  return std::string(where.file_name()) + ":" + std::to_string(where.line()) + ":" + std::to_string(where.column());
}

struct ThreadStart {
  std::function<void()> work;
};

void run_start(ThreadStart& start) {
  name_current_thread(thread_name);
  start.work();
}

std::string os_error(DWORD code) { return base::win32::system_error_text(code); }

DWORD WINAPI thread_main(LPVOID parameter) {
  // The pointer stays valid because run_on_context_thread waits without a time limit before its
  // ThreadStart goes away.
  run_start(*static_cast<ThreadStart*>(parameter));
  return 0;
}

}  // namespace

void name_current_thread(std::string_view name) {
  // SetThreadDescription exists from Windows 10 1607 on; look it up rather than link it.
  using set_description_fn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_description = reinterpret_cast<set_description_fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (!set_description) return;
  const std::wstring wide(name.begin(), name.end());  // our thread names are ASCII
  set_description(GetCurrentThread(), wide.c_str());
}

result<void> run_on_context_thread(std::function<void()> work, std::source_location where) {
  ThreadStart start{std::move(work)};
  // STACK_SIZE_PARAM_IS_A_RESERVATION: the size is the reservation, not the initial commit.
  HANDLE thread = CreateThread(nullptr, context_thread_stack_size, &thread_main, &start,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) {
    return fail("unable to create thread with 8MiB stack: " + os_error(GetLastError()) + " at " + position(where));
  }
  const DWORD waited = WaitForSingleObject(thread, INFINITE);
  // Read before CloseHandle, which could overwrite the thread's last error.
  const DWORD wait_error = waited == WAIT_OBJECT_0 ? 0 : GetLastError();
  CloseHandle(thread);
  if (waited != WAIT_OBJECT_0) return fail("failed to join thread: " + os_error(wait_error));
  return {};
}

}  // namespace quillbox::app
