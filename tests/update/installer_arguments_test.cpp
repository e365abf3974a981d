// SPDX-License-Identifier: MIT
#include "update/installer_arguments.hpp"

#include <gtest/gtest.h>

namespace quillbox::update {
namespace {

using Args = std::vector<std::string>;

// Pins down the command lines built for the two kinds of Windows installer: escaping of single
// arguments, the complete parameter strings for each install mode, and the helpers around them.
// The parameter builders escape the relaunch arguments with the matching rules but insert the
// extra installer arguments unchanged.
TEST(InstallerArguments, NsisEscaping) {
  // Quotes are added for an empty argument, a space or tab, or a leading slash, which could
  // otherwise pass for an installer switch. Backslashes are doubled only before a quote: two of
  // them and a quote become five and the quote. A closing quote counts too, hence the doubled end
  // of the path with spaces.
  const std::pair<const char*, const char*> cases[] = {
      {"--open", "--open"},
      {"", "\"\""},
      {"C:\\My Files\\a.pdf", "\"C:\\My Files\\a.pdf\""},
      {"/flag", "\"/flag\""},
      {"a\tb", "\"a\tb\""},
      {"say\"hi", "say\\\"hi"},
      {"a\\\\\"b", "a\\\\\\\\\\\"b"},
      {"C:\\dir with space\\", "\"C:\\dir with space\\\\\""},
      {"C:\\nospace\\", "C:\\nospace\\"},
  };
  for (const auto& [input, expected] : cases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(escape_nsis_argument(input), expected);
  }
}

TEST(InstallerArguments, MsiEscaping) {
  // The result ends up inside the quoted LAUNCHAPPARGS value, so each quote is written twice, and
  // a quote within the text becomes four. An argument starting with a dash is split at its first
  // equals sign and only the value is quoted; name=a b has no dash and is quoted whole.
  const std::pair<const char*, const char*> cases[] = {
      {"", "\"\"\"\""},
      {"--open", "--open"},
      {"C:\\My Files\\a.pdf", "\"\"C:\\My Files\\a.pdf\"\""},
      {"-name=a b", "-name=\"\"a b\"\""},
      {"-name=a=b c", "-name=\"\"a=b c\"\""},
      {"say\"hi", "\"\"say\"\"\"\"hi\"\""},
      {"name=a b", "\"\"name=a b\"\""},
  };
  for (const auto& [input, expected] : cases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(escape_msi_argument(input), expected);
  }
}

TEST(InstallerArguments, NsisParametersPerMode) {
  const Args none;
  EXPECT_EQ(nsis_parameters(WindowsInstallMode::passive, none, none), "/P /R /UPDATE /ARGS");
  EXPECT_EQ(nsis_parameters(WindowsInstallMode::quiet, none, none), "/S /R /UPDATE /ARGS");
  EXPECT_EQ(nsis_parameters(WindowsInstallMode::basic_ui, none, none), "/UPDATE /ARGS");
  const Args relaunch{"--open", "C:\\My Files\\a.pdf"};
  // Contains a space and still appears unquoted at the end of the result.
  const Args extra{"/D=C:\\x y"};
  EXPECT_EQ(nsis_parameters(WindowsInstallMode::passive, relaunch, extra),
            "/P /R /UPDATE /ARGS --open \"C:\\My Files\\a.pdf\" /D=C:\\x y");
}

TEST(InstallerArguments, MsiParameters) {
  const Args none;
  EXPECT_EQ(msi_parameters(WindowsInstallMode::passive, "C:\\Temp\\Q-1.0.2-installer.msi", none, none),
            "/i \"C:\\Temp\\Q-1.0.2-installer.msi\" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
  const Args relaunch{"--open", "C:\\My Files\\a.pdf"};
  const Args extra{"ALLUSERS=1"};
  EXPECT_EQ(msi_parameters(WindowsInstallMode::basic_ui, "p.msi", relaunch, extra),
            "/i \"p.msi\" /qb+ /promptrestart ALLUSERS=1 AUTOLAUNCHAPP=True "
            "LAUNCHAPPARGS=\"--open \"\"C:\\My Files\\a.pdf\"\"\"");
  EXPECT_EQ(msi_parameters(WindowsInstallMode::quiet, "p.msi", none, none),
            "/i \"p.msi\" /quiet /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
}

TEST(InstallerArguments, MsiexecPathAndRelaunchArguments) {
  EXPECT_EQ(msiexec_path(std::string("C:\\Windows")), "C:\\Windows\\System32\\msiexec.exe");
  // Without a Windows folder only the bare program name is left.
  EXPECT_EQ(msiexec_path(std::nullopt), "msiexec.exe");
  const Args process{"C:\\Program Files\\Quillbox\\quillbox.exe", "--open", "x"};
  // The first element is the program's own path and is dropped; an empty list stays empty.
  EXPECT_EQ(relaunch_arguments(process), (Args{"--open", "x"}));
  EXPECT_EQ(relaunch_arguments(Args{}), Args{});
}

TEST(InstallerArguments, InstallModeNames) {
  for (auto mode : {WindowsInstallMode::basic_ui, WindowsInstallMode::quiet, WindowsInstallMode::passive}) {
    EXPECT_EQ(parse_windows_install_mode(windows_install_mode_name(mode)), mode);
  }
  // Names are matched with regard to case.
  EXPECT_EQ(parse_windows_install_mode("Passive"), std::nullopt);
}

}  // namespace
}  // namespace quillbox::update
