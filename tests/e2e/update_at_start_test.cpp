// SPDX-License-Identifier: MIT
// The start-up update check of the real program where no installer can take a package: the
// release is told on the console and nothing is downloaded.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "file_text.hpp"
#include "page_server.hpp"

namespace quillbox::e2e {
namespace {

using namespace std::chrono_literals;

class UpdateAtStart : public PageServerTest {
 protected:
  void SetUp() override { serve(QUILLBOX_E2E_DIR "/pages", "update_at_start_test"); }

  std::vector<std::string> requested(const std::string& prefix) const {
    std::vector<std::string> paths;
    std::istringstream lines(read_file(dir / "requests.log").value_or(""));
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with(prefix)) paths.push_back(line);
    }
    return paths;
  }
};

TEST_F(UpdateAtStart, ANewerReleaseIsToldButNeverDownloadedWhereNoInstallerCanTakeIt) {
  const std::string origin = "http://127.0.0.1:" + port;
  ChildProcess app({QUILLBOX_WEBVIEW_PROBE, origin + "/landed.html", origin + "/updates/offer/latest.json"},
                   {{"HOME", (dir / "home").string()}, {"XDG_DATA_HOME", std::nullopt}});
  const auto window = x.wait_for_window("Quillbox", app.pid(), 60s);
  ASSERT_TRUE(window) << app.stderr_text();

  const std::string told = "Update available: 9.9.9\nUpdates are installed through the system's package manager\n";
  ASSERT_TRUE(wait_until([&] { return app.stdout_text() == told; }, 60s))
      << "stdout: " << app.stdout_text() << "\nstderr: " << app.stderr_text();
  // A download would have begun by now: the package is asked for right after the manifest.
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(requested("/updates/").size(), 1U);
  EXPECT_EQ(requested("/package/"), std::vector<std::string>{});
  EXPECT_EQ(app.stdout_text(), told);
  EXPECT_EQ(app.stderr_text().find("Update install error"), std::string::npos) << app.stderr_text();

  x.request_close(*window);
  EXPECT_EQ(app.wait_for_exit(30s), 0) << app.stderr_text();
}

}  // namespace
}  // namespace quillbox::e2e
