// SPDX-License-Identifier: MIT
// The real start-up sequence in a child process, up to the point where it ends: what it writes,
// how it ends, and which windows it made on the way.
#include <windows.h>

#include <shlobj.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "app/app_context.hpp"
#include "app/run.hpp"

namespace quillbox::app {
namespace {

constexpr char blocked_identifier[] = "quillbox-test-blocked-data-folder";

std::filesystem::path local_app_data() {
  PWSTR path = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path))) return {};
  std::filesystem::path out(path);
  CoTaskMemFree(path);
  return out;
}

HHOOK creation_hook = nullptr;

// Tells on standard error of each host window being created, before it exists.
LRESULT CALLBACK report_host_windows(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND) {
    wchar_t name[64] = {};
    GetClassNameW(reinterpret_cast<HWND>(wparam), name, 64);
    if (std::wstring_view(name) == L"QuillboxWindow") {
      std::fputs("a window was created\n", stderr);
      std::fflush(stderr);
    }
  }
  return CallNextHookEx(creation_hook, code, wparam, lparam);
}

[[noreturn]] void start_with_blocked_data_folder() {
  creation_hook = SetWindowsHookExW(WH_CBT, &report_host_windows, nullptr, GetCurrentThreadId());
  detail::run_with([] {
    auto context = build_context();
    if (context) context->config.identifier = blocked_identifier;
    return context;
  });
}

TEST(AppStartDeathTest, ADataFolderThatCannotBeMadeEndsTheStartBeforeAnyWindow) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  const std::filesystem::path blocker = local_app_data() / blocked_identifier;
  ASSERT_FALSE(blocker.parent_path().empty());
  std::filesystem::create_directories(blocker.parent_path());
  { std::ofstream(blocker) << "a file where the folder should be"; }
  using ::testing::AllOf;
  using ::testing::HasSubstr;
  using ::testing::Not;
  // The system's text, after the setup's prefix alone; and no window on the way.
  EXPECT_EXIT(start_with_blocked_data_folder(), ::testing::ExitedWithCode(101),
              AllOf(HasSubstr("Failed to setup app: "), HasSubstr("(os error "), Not(HasSubstr("runtime error")),
                    Not(HasSubstr("a window was created"))));
  std::error_code ignored;
  std::filesystem::remove(blocker, ignored);
}

}  // namespace
}  // namespace quillbox::app
