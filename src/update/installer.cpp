// SPDX-License-Identifier: MIT
#include "update/installer.hpp"

#include <array>
#include <cerrno>
#include <fstream>
#include <system_error>
#include <utility>

#include "base/random_bytes.hpp"
#include "base/utf8.hpp"
#include "base/zip_archive.hpp"

namespace quillbox::update {
namespace {

// Turns a package held in memory into a running installer. download_and_install hands the
// downloaded bytes to install, which on Windows has prepare_installer put them on disk and
// installer_launch build the command, then runs the exit hook and the launch that ends the
// process. The leading bytes decide how the package is treated: a ZIP is unpacked and searched,
// while an NSIS or MSI file is written out unchanged. FolderGuard covers the temporary folder only
// until preparation succeeds; after that the folder stays for the installer to run from.
bool starts_with(std::span<const std::byte> bytes, std::initializer_list<unsigned char> prefix) {
  if (bytes.size() < prefix.size()) return false;
  std::size_t i = 0;
  for (unsigned char expected : prefix) {
    if (std::to_integer<unsigned char>(bytes[i++]) != expected) return false;
  }
  return true;
}

// Draws six bytes per round and repeats until six characters are accepted. A failing random source
// ends it with an io error.
UpdateResult<std::string> random_suffix() {
  static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<std::byte, 6> random{};
  std::string out;
  // Rejection sampling keeps every character equally likely.
  while (out.size() < 6) {
    if (auto filled = base::fill_random(random); !filled) return update_failure(UpdateError::io(filled.error().text));
    for (std::byte b : random) {
      // 248 is 4 * 62, so each character has exactly four byte values; accepting 248 to 255 as
      // well would favour "A" to "H". Byte 65 gives 65 % 62 = 3, a "D". The size test matters in
      // later rounds, which can yield more characters than are still needed.
      const auto value = std::to_integer<unsigned>(b);
      if (value < 248 && out.size() < 6) out += alphabet[value % alphabet.size()];
    }
  }
  return out;
}

UpdateResult<void> write_file(const std::filesystem::path& path, std::span<const std::byte> bytes) {
  // A stream reports only that it failed. Clearing errno first keeps an older code out of the
  // message, and EIO stands in when nothing sets one.
  errno = 0;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a failure in the last writes reaches the check below; the
  // destructor would drop it silently.
  if (file) file.close();
  if (!file) {
    const int code = errno != 0 ? errno : EIO;
    return update_failure(UpdateError::io(std::error_code(code, std::generic_category()).message()));
  }
  return {};
}

// Removes the folder when a later step fails, so that no half-prepared installer stays behind.
class FolderGuard {
 public:
  explicit FolderGuard(std::filesystem::path folder) : m_folder(std::move(folder)) {}
  FolderGuard(const FolderGuard&) = delete;
  FolderGuard& operator=(const FolderGuard&) = delete;
  ~FolderGuard() {
    if (!m_kept) {
      // A failed removal lands here instead of throwing, since an exception leaving a destructor
      // would terminate the program.
      std::error_code ignored;
      std::filesystem::remove_all(m_folder, ignored);
    }
  }
  void keep() noexcept { m_kept = true; }

 private:
  std::filesystem::path m_folder;
  bool m_kept = false;
};

}  // namespace

// Empty or very short input gives nullopt, because starts_with rejects data shorter than the
// prefix.
std::optional<PackageFormat> detect_package_format(std::span<const std::byte> bytes) noexcept {
  if (starts_with(bytes, {0x50, 0x4B, 0x03, 0x04}) || starts_with(bytes, {0x50, 0x4B, 0x05, 0x06}) ||
      starts_with(bytes, {0x50, 0x4B, 0x07, 0x08}) ||
      starts_with(bytes, {0x50, 0x4B, 0x30, 0x30, 0x50, 0x4B, 0x03, 0x04})) {
    return PackageFormat::zip;
  }
  // Two bytes suffice here, so any file that starts with "MZ" is treated as an NSIS installer.
  if (starts_with(bytes, {0x4D, 0x5A})) return PackageFormat::nsis;
  if (starts_with(bytes, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})) return PackageFormat::msi;
  return std::nullopt;
}

UpdateResult<PreparedInstaller> prepare_installer(const UpdateInfo& update, std::span<const std::byte> bytes,
                                                  const std::filesystem::path& temp_dir) {
  const auto format = detect_package_format(bytes);
  if (!format) return update_failure(UpdateError::invalid_installer_format());

  auto suffix = random_suffix();
  if (!suffix) return update_failure(std::move(suffix).error());
  const std::string stem = update.settings.product_name + "-" + update.version;
  const std::filesystem::path folder = temp_dir / base::utf8_path(stem + "-updater-" + *suffix);
  std::error_code ec;
  if (!std::filesystem::create_directory(folder, ec)) {
    return update_failure(UpdateError::io(ec ? ec.message() : std::make_error_code(std::errc::file_exists).message()));
  }
  FolderGuard guard(folder);

  PreparedInstaller prepared;
  prepared.folder = folder;
  if (*format == PackageFormat::zip) {
    auto archive = base::ZipArchive::open(bytes);
    if (!archive) return update_failure(UpdateError::archive(archive.error().text));
    if (auto extracted = archive->extract_all(folder); !extracted) {
      return update_failure(UpdateError::archive(extracted.error().text));
    }
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      if (!entry.is_regular_file(ec)) continue;
      const std::string extension = base::path_utf8(entry.path().extension());
      if (extension == ".exe" || extension == ".msi") {
        prepared.kind = extension == ".exe" ? InstallerKind::nsis : InstallerKind::msi;
        prepared.installer = entry.path();
        found = true;
        break;
      }
    }
    if (!found) return update_failure(UpdateError::no_installer_in_archive());
  } else {
    prepared.kind = *format == PackageFormat::nsis ? InstallerKind::nsis : InstallerKind::msi;
    prepared.installer =
        folder / base::utf8_path(stem + (*format == PackageFormat::nsis ? "-installer.exe" : "-installer.msi"));
    if (auto written = write_file(prepared.installer, bytes); !written)
      return update_failure(std::move(written).error());
  }
  guard.keep();
  return prepared;
}

// An NSIS installer is itself the program to start, whereas an MSI package becomes an argument of
// msiexec.
InstallerLaunch installer_launch(const UpdateInfo& update, const PreparedInstaller& prepared,
                                 const std::optional<std::string>& system_root) {
  const auto relaunch = relaunch_arguments(update.settings.process_args);
  const std::string installer = base::path_utf8(prepared.installer);
  if (prepared.kind == InstallerKind::nsis) {
    return {installer, nsis_parameters(update.settings.install_mode, relaunch, update.settings.installer_args)};
  }
  return {msiexec_path(system_root),
          msi_parameters(update.settings.install_mode, installer, relaunch, update.settings.installer_args)};
}

UpdateResult<void> install(const UpdateInfo& update, std::span<const std::byte> bytes) {
  return install(update, bytes, [](std::function<void()> hand_off) { hand_off(); });
}

UpdateResult<void> download_and_install(const UpdateInfo& update, const DownloadProgress& progress) {
  auto bytes = download(update, progress);
  if (!bytes) return update_failure(std::move(bytes).error());
  // `bytes` has to stay alive during this call, as install receives only a view of it.
  return install(update, *bytes);
}

}  // namespace quillbox::update
