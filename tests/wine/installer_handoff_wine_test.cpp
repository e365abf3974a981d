// SPDX-License-Identifier: MIT
// The installer hand-off for real: a separate process hands a package over through the Windows
// shell and ends, and a recording stand-in for the installer (or for msiexec, reached through
// SYSTEMROOT) shows what was started, with which parameters, and that the exit clean-up ran first.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "captured_run.hpp"
#include "win32/host/command_line.hpp"
#include "win32/base/wide_text.hpp"

namespace {

namespace fs = std::filesystem;
using quillbox::base::win32::to_utf8;
using quillbox::base::win32::to_wide;
using quillbox::host::win32::quote_command_line;

// The build tree is reached through Wine's drive for the Unix root.
fs::path build_file(const char* unix_path) { return fs::path(L"Z:" + fs::path(unix_path).wstring()); }

// Paths go to the driver and into failure messages as UTF-8, because quote_command_line takes
// narrow strings and the work folder's name has non-ASCII letters.
std::string utf8(const fs::path& path) { return to_utf8(path.wstring()); }

// Opening at the end makes tellg the file size, then the read starts again from the front. A
// missing file and an empty one both give an empty string, so callers that care test for existence
// themselves.
std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return {};
  std::string bytes(static_cast<std::size_t>(file.tellg()), '\0');
  file.seekg(0);
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Sets environment variables for as long as it lives (the driver inherits them), then puts the
// old values back.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  // A copy would put the old values back a second time, possibly over newer ones.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    // Undoing in reverse order matters when one name is set twice: going from x to 1 to 2 saves x,
    // then 1, and the last write must be x again. A variable that did not exist is removed by
    // passing null.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
      SetEnvironmentVariableW(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
    }
  }
  void set(const std::wstring& name, const std::wstring& value) {
    // The sizing call counts the terminating null and the second call does not, so resize drops
    // it: "abc" gives 4, then 3. A result of 0 leaves the optional empty, which the destructor
    // takes as "was not set".
    const DWORD needed = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    std::optional<std::wstring> old;
    if (needed != 0) {
      old.emplace(needed, L'\0');
      old->resize(GetEnvironmentVariableW(name.c_str(), old->data(), needed));
    }
    m_saved.emplace_back(name, std::move(old));
    SetEnvironmentVariableW(name.c_str(), value.c_str());
  }

 private:
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> m_saved;
};

enum class Package { nsis, msi };

struct HandoffCase {
  // Becomes the last part of the test's name, so it must be unique and use only letters, digits
  // and underscores.
  const char* name;
  Package package;
  const char* mode;  // empty: the default ("passive")
  std::vector<std::string> relaunch;
  std::string parameters;  // "{package}" stands for the written MSI package's path
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// HandoffCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const HandoffCase& c, std::ostream* out) { *out << c.name; }

class HandoffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Non-ASCII in every path the hand-off writes and starts.
    work = fs::temp_directory_path() /
           fs::path(L"quillbox-handoff-\u00e9t\u00e9-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(GetTickCount64()));
    // Holds nothing but what the hand-off writes. The record, the marker, the driver's output and
    // the test packages stay in work, so that installer_folder and the is_empty check can count
    // entries here.
    temp = work / L"Temp";
    root = work / L"Windows";
    fs::create_directories(temp);
    fs::create_directories(root / L"System32");
    // An MSI hand-off that finds msiexec through SYSTEMROOT starts this recorder instead of the
    // real program.
    fs::copy_file(fake_installer, root / L"System32" / L"msiexec.exe");
    record = work / L"record.txt";
    marker = work / L"exit-hook-ran";
  }

  void TearDown() override {
    // The stand-in may still be on its way out; its program file goes once it has ended.
    std::error_code ignored;
    // Up to 50 tries, 100 ms apart, give about five seconds. The error_code overloads keep a
    // locked file from throwing, and a folder that still cannot be removed does not fail the test.
    for (int attempt = 0; attempt < 50 && fs::exists(work, ignored); ++attempt) {
      fs::remove_all(work, ignored);
      if (ignored) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  CapturedRun run_driver(const fs::path& package, const std::string& mode, const std::vector<std::string>& relaunch) {
    ScopedEnvironment environment;
    environment.set(L"TEMP", temp.wstring());
    environment.set(L"TMP", temp.wstring());
    environment.set(L"QUILLBOX_HANDOFF_SYSTEMROOT", root.wstring());
    environment.set(L"QUILLBOX_FAKE_INSTALLER_RECORD", record.wstring());
    environment.set(L"QUILLBOX_FAKE_INSTALLER_MARKER", marker.wstring());
    environment.set(L"QUILLBOX_HANDOFF_HOOK_MARKER", marker.wstring());

    std::vector<std::string> arguments = {utf8(driver), utf8(package)};
    if (!mode.empty()) arguments.push_back(mode);
    arguments.push_back("--");
    arguments.insert(arguments.end(), relaunch.begin(), relaunch.end());
    return run_captured(driver, quote_command_line(arguments), work / L"driver-output.txt", "driver");
  }

  // The stand-in's record, once it has written it ("program", "parameters", "marker", ...).
  std::map<std::string, std::string> wait_for_record() const {
    std::map<std::string, std::string> fields;
    // The installer is a separate process that can outlast the driver, so its record may come
    // after run_driver returns. The wait ends after about 30 seconds, and with no file the map
    // comes back empty.
    for (int attempt = 0; attempt < 300 && !fs::exists(record); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::istringstream lines(read_file(record));
    for (std::string line; std::getline(lines, line);) {
      // Only the first equals sign splits the line, so "parameters=/i ... AUTOLAUNCHAPP=True"
      // keeps the later one in its value.
      const auto equals = line.find('=');
      if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return fields;
  }

  // The one folder the hand-off made in the temporary directory.
  fs::path installer_folder() const {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(temp)) folders.push_back(entry.path());
    EXPECT_EQ(folders.size(), 1u);
    if (folders.empty()) return {};
    const std::string name = utf8(folders.front().filename());
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test. The prefix has 23 characters and six more must follow, so the whole name has 29.
    EXPECT_EQ(name.rfind("Quillbox-2.0.0-updater-", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("Quillbox-2.0.0-updater-").size() + 6) << name;
    return folders.front();
  }

  const fs::path driver = build_file(QUILLBOX_HANDOFF_DRIVER_EXE);
  const fs::path fake_installer = build_file(QUILLBOX_FAKE_INSTALLER_EXE);
  fs::path work;
  fs::path temp;
  fs::path root;
  fs::path record;
  fs::path marker;
};

// The parameter interface is added here and not in HandoffTest, so that the plain TEST_F cases can
// share the same fixture.
class InstallerHandoff : public HandoffTest, public ::testing::WithParamInterface<HandoffCase> {};

TEST_P(InstallerHandoff, StartsTheInstallerWithItsParametersAndEndsWithCodeZero) {
  const HandoffCase& c = GetParam();
  fs::path package = fake_installer;
  std::string package_bytes = read_file(fake_installer);
  if (c.package == Package::msi) {
    package_bytes = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');
    package = work / L"package.msi";
    std::ofstream(package, std::ios::binary) << package_bytes;
  }
  ASSERT_EQ(package_bytes.substr(0, 2), c.package == Package::nsis ? "MZ" : "\xD0\xCF");

  const CapturedRun finished = run_driver(package, c.mode, c.relaunch);
  EXPECT_EQ(finished.exit_code, 0u) << finished.output;
  EXPECT_EQ(finished.output, "");

  const auto started = wait_for_record();
  ASSERT_FALSE(started.empty()) << "nothing was started";
  const fs::path folder = installer_folder();
  const fs::path written =
      folder / (c.package == Package::nsis ? L"Quillbox-2.0.0-installer.exe" : L"Quillbox-2.0.0-installer.msi");
  EXPECT_EQ(read_file(written), package_bytes);

  const fs::path expected_program = c.package == Package::nsis ? written : root / L"System32" / L"msiexec.exe";
  EXPECT_TRUE(fs::equivalent(fs::path(to_wide(started.at("program"))), expected_program))
      << started.at("program") << " is not " << utf8(expected_program);
  std::string parameters = c.parameters;
  if (const auto at = parameters.find("{package}"); at != std::string::npos) {
    parameters.replace(at, 9, utf8(written));
  }
  EXPECT_EQ(started.at("parameters"), parameters) << "command line: " << started.at("command_line");
  // The application's exit clean-up ran before the installer started.
  EXPECT_EQ(started.at("marker"), "present");
}

// The space in the path forces quoting, which the relaunch cases are there to check.
const std::vector<std::string> open_file = {"--open", "C:\\My Files\\a.pdf"};

INSTANTIATE_TEST_SUITE_P(
    Packages, InstallerHandoff,
    ::testing::Values(HandoffCase{"nsis_passive", Package::nsis, "", {}, "/P /R /UPDATE /ARGS"},
                      HandoffCase{"nsis_quiet", Package::nsis, "quiet", {}, "/S /R /UPDATE /ARGS"},
                      HandoffCase{"nsis_basic_ui_relaunch", Package::nsis, "basicUi", open_file,
                                  "/UPDATE /ARGS --open \"C:\\My Files\\a.pdf\""},
                      HandoffCase{"msi_passive",
                                  Package::msi,
                                  "",
                                  {},
                                  "/i \"{package}\" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\""},
                      HandoffCase{"msi_passive_relaunch", Package::msi, "passive", open_file,
                                  "/i \"{package}\" /passive /promptrestart AUTOLAUNCHAPP=True "
                                  "LAUNCHAPPARGS=\"--open \"\"C:\\My Files\\a.pdf\"\"\""}),
    [](const ::testing::TestParamInfo<HandoffCase>& param) { return std::string(param.param.name); });

using InstallerHandoffFailure = HandoffTest;

TEST_F(InstallerHandoffFailure, ReportsAnUnknownPackageAndStartsNothing) {
  const fs::path package = work / L"package.bin";
  std::ofstream(package, std::ios::binary) << "#!/bin/sh\necho not an installer\n";

  const CapturedRun finished = run_driver(package, "", {});
  EXPECT_EQ(finished.exit_code, 3u);
  EXPECT_EQ(finished.output.substr(0, finished.output.find_first_of("\r\n")), "invalid updater binary format");
  EXPECT_TRUE(fs::is_empty(temp));
  EXPECT_FALSE(fs::exists(marker));  // no clean-up for a hand-off that never happened
  EXPECT_FALSE(fs::exists(record));
}

}  // namespace
