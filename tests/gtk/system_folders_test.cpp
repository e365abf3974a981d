// SPDX-License-Identifier: MIT
// The user's folders as the Linux back end finds them.

#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/services/base_directory.hpp"

namespace quillbox::app::services {
namespace {

// Without the user's folder list (a fresh account, a minimal desktop) the web view still saves
// downloads to ~/Downloads, so the page must be told that folder, not "unknown path".
TEST(SystemFolders, DownloadFolderWithoutTheUsersFolderList) {
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("qb-no-user-dirs-" + std::to_string(getpid()));
  std::filesystem::create_directories(config);
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  g_reload_user_special_dirs_cache();

  const auto folder = system_folder_lookup()(BaseDirectory::download);

  if (saved)
    setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  g_reload_user_special_dirs_cache();
  std::filesystem::remove_all(config);

  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, (std::filesystem::path(g_get_home_dir()) / "Downloads").string());
}

}  // namespace
}  // namespace quillbox::app::services
