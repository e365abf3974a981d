// SPDX-License-Identifier: MIT
#include "update/installer_arguments.hpp"

namespace quillbox::update {
namespace {

// Builds installer command lines by collecting parts in a vector and joining them with single
// spaces. nsis_parameters and msi_parameters escape the relaunch arguments, each for its own
// format, but insert the installer arguments as they are, so those must arrive already quoted
// where needed. In the functions that switch on the mode, passive is also the result for a value
// outside the enum.
std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) out += ' ';
    out += parts[i];
  }
  return out;
}

}  // namespace

std::optional<WindowsInstallMode> parse_windows_install_mode(std::string_view text) noexcept {
  if (text == "basicUi") return WindowsInstallMode::basic_ui;
  if (text == "quiet") return WindowsInstallMode::quiet;
  if (text == "passive") return WindowsInstallMode::passive;
  return std::nullopt;
}

std::string_view windows_install_mode_name(WindowsInstallMode mode) noexcept {
  switch (mode) {
    case WindowsInstallMode::basic_ui: return "basicUi";
    case WindowsInstallMode::quiet: return "quiet";
    case WindowsInstallMode::passive: break;
  }
  return "passive";
}

std::vector<std::string> nsis_mode_arguments(WindowsInstallMode mode) {
  switch (mode) {
    case WindowsInstallMode::basic_ui: return {};
    case WindowsInstallMode::quiet: return {"/S", "/R"};
    case WindowsInstallMode::passive: break;
  }
  return {"/P", "/R"};
}

std::string_view msiexec_mode_argument(WindowsInstallMode mode) noexcept {
  switch (mode) {
    case WindowsInstallMode::basic_ui: return "/qb+";
    case WindowsInstallMode::quiet: return "/quiet";
    case WindowsInstallMode::passive: break;
  }
  return "/passive";
}

std::string escape_nsis_argument(std::string_view argument) {
  // Without quotes an empty argument would vanish from the command line and one with spaces would
  // be split.
  const bool quote = argument.empty() || argument.find_first_of(" \t/") != std::string_view::npos;
  std::string out;
  if (quote) out += '"';
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
    } else {
      // Backslashes only escape when a quote follows them: n of them become 2n + 1.
      if (c == '"') out.append(backslashes + 1, '\\');
      // Another character ends the run; the backslashes before it have been copied once and stay
      // literal.
      backslashes = 0;
    }
    out += c;
  }
  if (quote) {
    out.append(backslashes, '\\');
    out += '"';
  }
  return out;
}

std::string escape_msi_argument(std::string_view argument) {
  // Inside the quoted LAUNCHAPPARGS value two quotes stand for one, so these four leave an empty
  // quoted pair.
  if (argument.empty()) return "\"\"\"\"";
  if (argument.find_first_of(" \"") == std::string_view::npos) return std::string(argument);
  std::string text;
  for (char c : argument) {
    if (c == '"') {
      text += "\"\"\"\"";
    } else {
      text += c;
    }
  }
  const std::size_t equals = text.find('=');
  // Only the value of an option is wrapped, split at the first equals sign: --path=C:\a b becomes
  // --path=""C:\a b"". Other text is wrapped whole. front() is valid because empty input has
  // already returned.
  if (text.front() == '-' && equals != std::string::npos) {
    return text.substr(0, equals) + "=\"\"" + text.substr(equals + 1) + "\"\"";
  }
  return "\"\"" + text + "\"\"";
}

std::string nsis_parameters(WindowsInstallMode mode, std::span<const std::string> relaunch_arguments,
                            std::span<const std::string> installer_arguments) {
  std::vector<std::string> parts = nsis_mode_arguments(mode);
  parts.emplace_back("/UPDATE");
  parts.emplace_back("/ARGS");
  for (const auto& argument : relaunch_arguments) parts.push_back(escape_nsis_argument(argument));
  // These follow the relaunch arguments here, whereas msi_parameters puts them before its own
  // properties.
  parts.insert(parts.end(), installer_arguments.begin(), installer_arguments.end());
  return join(parts);
}

std::string msi_parameters(WindowsInstallMode mode, std::string_view package_path,
                           std::span<const std::string> relaunch_arguments,
                           std::span<const std::string> installer_arguments) {
  std::vector<std::string> parts;
  parts.emplace_back("/i");
  parts.push_back("\"" + std::string(package_path) + "\"");
  parts.emplace_back(msiexec_mode_argument(mode));
  parts.emplace_back("/promptrestart");
  parts.insert(parts.end(), installer_arguments.begin(), installer_arguments.end());
  parts.emplace_back("AUTOLAUNCHAPP=True");
  std::vector<std::string> escaped;
  for (const auto& argument : relaunch_arguments) escaped.push_back(escape_msi_argument(argument));
  // The outer quotes make the joined list one property value, which is why escape_msi_argument
  // doubles its own. The arguments "a b" and "c" give LAUNCHAPPARGS="""a b"" c"; with no arguments
  // the property is still written, with an empty value.
  parts.push_back("LAUNCHAPPARGS=\"" + join(escaped) + "\"");
  return join(parts);
}

std::string msiexec_path(const std::optional<std::string>& system_root) {
  if (!system_root) return "msiexec.exe";
  return *system_root + "\\System32\\msiexec.exe";
}

std::vector<std::string> relaunch_arguments(std::span<const std::string> process_arguments) {
  // On an empty span, begin() + 1 would point past the end.
  if (process_arguments.empty()) return {};
  return {process_arguments.begin() + 1, process_arguments.end()};
}

}  // namespace quillbox::update
