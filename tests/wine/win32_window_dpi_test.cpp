// SPDX-License-Identifier: MIT
// The main window at 100, 150 and 200 % on the display's one monitor. The system DPI is the
// prefix's LogPixels value, read when a process starts: each scale runs window_fit_probe in a
// process of its own, and the value is put back afterwards (the test runs alone for that).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <cstdlib>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "captured_run.hpp"

namespace {

namespace fs = std::filesystem;

constexpr wchar_t desktop_key[] = L"Control Panel\\Desktop";

std::optional<DWORD> read_log_pixels() {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, desktop_key, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return value;
}

bool write_log_pixels(std::optional<DWORD> value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, desktop_key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const LSTATUS status =
      value ? RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*value), sizeof(DWORD))
            : RegDeleteValueW(key, L"LogPixels");
  RegCloseKey(key);
  return status == ERROR_SUCCESS || (!value && status == ERROR_FILE_NOT_FOUND);
}

// Puts the prefix's DPI back however the test ends.
class LogPixelsRestorer {
 public:
  LogPixelsRestorer() : m_saved(read_log_pixels()) {}
  ~LogPixelsRestorer() { write_log_pixels(m_saved); }
  LogPixelsRestorer(const LogPixelsRestorer&) = delete;
  LogPixelsRestorer& operator=(const LogPixelsRestorer&) = delete;

 private:
  std::optional<DWORD> m_saved;
};

// The probe's lines as name -> numbers.
std::map<std::string, std::vector<long>> run_probe(const fs::path& work, DWORD dpi) {
  const fs::path probe = fs::path(L"Z:" + fs::path(QUILLBOX_WINDOW_FIT_PROBE_EXE).wstring());
  // A file per run: Wine may still hold the last probe's inherited handle to its file for a moment
  // after the probe has ended.
  const fs::path output_path = work / (L"probe-output-" + std::to_wstring(dpi) + L".txt");
  const CapturedRun run = run_captured(probe, L"\"" + probe.wstring() + L"\"", output_path, "probe");
  std::map<std::string, std::vector<long>> fields;
  if (!run.started) return fields;
  EXPECT_EQ(run.exit_code, 0U) << run.output;
  std::istringstream lines(run.output);
  for (std::string row; std::getline(lines, row);) {
    std::istringstream words(row);
    std::string name;
    words >> name;
    for (long value = 0; words >> value;) fields[name].push_back(value);
  }
  return fields;
}

struct ScaleCase {
  const char* name;
  DWORD dpi;
};

TEST(Win32WindowDpi, TheWindowAndItsMinimumLieInsideTheWorkAreaAtEveryScale) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  LogPixelsRestorer restore;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const fs::path work = fs::path(temp) / L"quillbox-window-dpi-test";
  fs::create_directories(work);
  const ScaleCase cases[] = {{"100 %", 96}, {"150 %", 144}, {"200 %", 192}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(write_log_pixels(c.dpi));
    auto probe = run_probe(work, c.dpi);
    ASSERT_EQ(probe["dpi"].size(), 1U);
    ASSERT_EQ(probe["dpi"][0], static_cast<long>(c.dpi)) << "the system DPI did not follow LogPixels";
    const auto& work_area = probe["work"];
    const auto& outer = probe["outer"];
    const auto& client = probe["client"];
    const auto& min_track = probe["min-track"];
    ASSERT_EQ(work_area.size(), 4U);
    ASSERT_EQ(outer.size(), 4U);
    ASSERT_EQ(client.size(), 2U);
    ASSERT_EQ(min_track.size(), 2U);
    SCOPED_TRACE(::testing::Message() << "work " << work_area[0] << "," << work_area[1] << "-" << work_area[2] << ","
                                      << work_area[3] << "; outer " << outer[0] << "," << outer[1] << "-" << outer[2]
                                      << "," << outer[3] << "; client " << client[0] << "x" << client[1] << "; minimum "
                                      << min_track[0] << "x" << min_track[1]);
    // The whole window, title bar and borders, inside the work area.
    EXPECT_GE(outer[0], work_area[0]);
    EXPECT_GE(outer[1], work_area[1]);
    EXPECT_LE(outer[2], work_area[2]);
    EXPECT_LE(outer[3], work_area[3]);
    // The smallest window the user can make fits too, and is no larger than the window.
    EXPECT_LE(min_track[0], outer[2] - outer[0]);
    EXPECT_LE(min_track[1], outer[3] - outer[1]);
    const double scale = c.dpi / 96.0;
    const bool fits = 1280 * scale + (outer[2] - outer[0] - client[0]) <= work_area[2] - work_area[0] &&
                      820 * scale + (outer[3] - outer[1] - client[1]) <= work_area[3] - work_area[1];
    if (fits) {
      EXPECT_EQ(client[0], std::lround(1280 * scale));
      EXPECT_EQ(client[1], std::lround(820 * scale));
    } else {
      EXPECT_NEAR(static_cast<double>(client[0]) / client[1], 1280.0 / 820.0, 0.01);
    }
  }
}

}  // namespace
