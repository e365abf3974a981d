// SPDX-License-Identifier: MIT
#include "base/local_path.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillbox::base {
namespace {

TEST(LocalPathTest, DeviceAndNetworkPathsAreToldFromTheText) {
  struct Case {
    std::string path;
    bool refused;
  };
  const Case cases[] = {
      {"\\\\server\\share\\x.png", true},
      {"//server/share/x.png", true},
      {"\\/server/share", true},
      {"/\\server\\share", true},
      {"\\\\?\\C:\\x", true},
      {"\\\\?\\UNC\\server\\share\\x", true},
      {"\\\\.\\pipe\\x", true},
      {"//./COM1", true},
      {"\\??\\C:\\x", true},
      {"C:\\Users\\me\\x.png", false},
      {"/home/me/x.png", false},
      {"\\x.png", false},
      {"relative\\\\x", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_device_or_network_path(c.path), c.refused);
  }
}

// Only the last component counts, in any letter case and with an extension or a blank before it
// ignored. `COM\xC2\xB9` ends in a superscript one in UTF-8, while `com10` and plain `com` are
// ordinary names.
TEST(LocalPathTest, WindowsDeviceNamesInAnyFolder) {
  struct Case {
    std::string path;
    bool device;
  };
  const Case cases[] = {
      {"NUL", true},
      {"C:\\dir\\nul", true},
      {"C:\\dir\\Nul.txt", true},
      {"C:\\dir\\nul .png", true},
      {"C:/dir/com1", true},
      {"C:\\lpt9.log", true},
      {"COM\xC2\xB9", true},
      {"conin$", true},
      {"CONOUT$", true},
      {"aux.h", true},
      {"C:\\dir\\null", false},
      {"C:\\nul\\file.png", false},
      {"C:\\dir\\com10", false},
      {"C:\\dir\\console.png", false},
      {"C:\\dir\\com", false},
      {"C:\\dir\\x.nul", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_windows_device_name(c.path), c.device);
  }
}

}  // namespace
}  // namespace quillbox::base
