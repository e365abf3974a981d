// SPDX-License-Identifier: MIT
// Hands a package over the way the updater does at the end of an update, in a process of its own
// (a successful hand-off ends the process).
// Usage: installer_handoff_driver PACKAGE_FILE [INSTALL_MODE] -- [RELAUNCH ARGUMENTS...]
// The relaunch arguments stand in for the running program's own arguments. The exit hook creates
// the file named by QUILLBOX_HANDOFF_HOOK_MARKER. QUILLBOX_HANDOFF_SYSTEMROOT, when set, becomes
// this process's SYSTEMROOT (Wine sets SystemRoot itself for every process it starts). Exit codes: 0 after the hand-off
// (from the hand-off itself), 3 when it failed (its text on standard error), 2 for a usage error.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "win32/base/wide_text.hpp"
#include "update/installer.hpp"

namespace {

std::wstring environment(const wchar_t* name) {
  const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return {};
  std::wstring value(needed, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), needed));
  return value;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using namespace quillbox;
  using base::win32::to_utf8;
  if (argc < 3) {
    std::fputs("usage: installer_handoff_driver PACKAGE_FILE [INSTALL_MODE] -- [ARGUMENTS...]\n", stderr);
    return 2;
  }
  std::ifstream file(std::filesystem::path(argv[1]), std::ios::binary | std::ios::ate);
  std::string package(file ? static_cast<std::size_t>(file.tellg()) : 0, '\0');
  file.seekg(0);
  if (!file || !file.read(package.data(), static_cast<std::streamsize>(package.size()))) {
    std::fputs("cannot read the package\n", stderr);
    return 2;
  }

  auto url = base::Url::parse("https://updates.example/quillbox-2.0.0-setup.exe");
  if (!url) return 2;
  update::UpdateInfo info{.version = "2.0.0",
                          .current_version = "1.0.1",
                          .date = std::nullopt,
                          .notes = std::nullopt,
                          .target = "windows",
                          .download_url = *url,
                          .signature = "",
                          .raw_json = nullptr,
                          .settings = {}};
  info.settings.product_name = "Quillbox";
  int next = 2;
  if (std::wstring(argv[next]) != L"--") {
    const auto mode = update::parse_windows_install_mode(to_utf8(argv[next]));
    if (!mode) {
      std::fputs("unknown install mode\n", stderr);
      return 2;
    }
    info.settings.install_mode = *mode;
    ++next;
  }
  if (next >= argc || std::wstring(argv[next]) != L"--") {
    std::fputs("expected --\n", stderr);
    return 2;
  }
  info.settings.process_args.push_back(to_utf8(argv[0]));
  for (int i = next + 1; i < argc; ++i) info.settings.process_args.push_back(to_utf8(argv[i]));
  if (const std::wstring root = environment(L"QUILLBOX_HANDOFF_SYSTEMROOT"); !root.empty()) {
    SetEnvironmentVariableW(L"SYSTEMROOT", root.c_str());
  }
  const std::wstring marker = environment(L"QUILLBOX_HANDOFF_HOOK_MARKER");
  if (!marker.empty()) {
    info.settings.exit_hook = [marker] { std::ofstream(std::filesystem::path(marker)) << "exit clean-up ran\n"; };
  }

  const auto installed = update::install(info, std::as_bytes(std::span(package)));
  // Only a failure comes back.
  std::fprintf(stderr, "%s\n", installed ? "install returned without handing over" : installed.error().text().c_str());
  return 3;
}
