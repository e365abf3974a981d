// SPDX-License-Identifier: MIT
#pragma once
// A test of the Win32 web view host on the stand-in runtime DLL: the DLL copied into a
// fixed-version runtime folder of the test's own (named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER),
// and the window `main` to host the web view in. Once loaded, the runtime stays for the process,
// and its file cannot be replaced; the rest of the folder goes with each test.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "fake_webview2_runtime.hpp"
#include "host/event_loop.hpp"
#include "host/window_host.hpp"
#include "host/window_system.hpp"
#include "win32/webview2/runtime_presence.hpp"

namespace quillbox::host::test {

inline constexpr wchar_t runtime_folder_variable[] = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

inline std::filesystem::path fake_runtime_dll() {
  // The build tree is reached through Wine's drive for the Unix root.
  return std::filesystem::path(L"Z:" + std::filesystem::path(QUILLBOX_FAKE_RUNTIME_DLL).wstring());
}

template <class Function>
Function runtime_function(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

class StandInRuntimeTest : public ::testing::Test {
 protected:
  // `tag` names the test's folder (with the process id), `title` its window.
  StandInRuntimeTest(std::wstring tag, std::string title) : m_tag(std::move(tag)), m_title(std::move(title)) {}

  void SetUp() override {
    ASSERT_TRUE(init_window_system());
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    m_root = std::filesystem::path(temp) / (L"quillbox-" + m_tag + L"-" + std::to_wstring(GetCurrentProcessId()));
    const auto dll_folder = m_root / L"runtime" / L"EBWebView" / L"x64";
    std::filesystem::create_directories(dll_folder);
    m_dll = dll_folder / L"EmbeddedBrowserWebView.dll";
    if (!GetModuleHandleW(m_dll.c_str()))
      std::filesystem::copy_file(fake_runtime_dll(), m_dll, std::filesystem::copy_options::overwrite_existing);
    SetEnvironmentVariableW(runtime_folder_variable, (m_root / L"runtime").make_preferred().c_str());
    win32::webview2::check_runtime_presence();
    ASSERT_TRUE(win32::webview2::runtime_present()) << "the stand-in runtime is found";

    WindowOptions window_options;
    window_options.label = "main";
    window_options.title = m_title;
    window_options.width = 640;
    window_options.height = 480;
    auto created = WindowHost::create(m_loop, window_options);
    if (!created && !std::getenv("DISPLAY")) GTEST_SKIP() << "no X display: " << created.error().text;
    ASSERT_TRUE(created) << created.error().text;
    m_window = std::move(*created);
  }

  void TearDown() override {
    m_window.reset();
    SetEnvironmentVariableW(runtime_folder_variable, nullptr);
    std::error_code ignored;  // the loaded runtime DLL stays; the rest goes
    std::filesystem::remove_all(m_root, ignored);
  }

  HMODULE runtime_module() const { return GetModuleHandleW(m_dll.c_str()); }

  // One of the runtime's test entry points (raising an event, reading what it recorded).
  template <class Function>
  Function raise(const char* name) const {
    const auto function = runtime_function<Function>(runtime_module(), name);
    EXPECT_NE(function, nullptr) << name;
    return function;
  }

  const FakeRuntimeRecord& record() const { return *raise<FakeRuntimeRecordFunction>("fake_runtime_recorded")(); }

  EventLoop m_loop;
  std::unique_ptr<WindowHost> m_window;
  std::filesystem::path m_root;
  std::filesystem::path m_dll;

 private:
  std::wstring m_tag;
  std::string m_title;
};

}  // namespace quillbox::host::test
