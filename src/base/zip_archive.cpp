// SPDX-License-Identifier: MIT
#include "base/zip_archive.hpp"

#include "base/utf8.hpp"

#include <zip.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

namespace quillbox::base {
namespace {

// Opens a ZIP archive from memory through libzip, lists its entries and writes them below a
// folder. Opening builds the list in archive order, so an entry's position in the list is also its
// libzip index. Extraction first maps every name to a relative path and stops at the first
// refusal, then handles the entries one by one: create the folder, check where it really leads,
// and stream the data out. Library messages are copied into strings before the object that holds
// them is released.
std::string error_text(zip_error_t* error) { return zip_error_strerror(error); }

std::string archive_error_text(zip_t* archive) { return zip_strerror(archive); }

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters stay as they are.
std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
  return out;
}

// Windows opens a device rather than a file for these names, with or without an extension.
bool is_device_name(std::string_view component) {
  const auto dot = component.find('.');
  // Everything from the first dot on is dropped, then trailing spaces: "nul.tar.gz" gives "NUL"
  // and "com1 .txt" gives "COM1".
  std::string stem = upper(component.substr(0, dot));
  while (!stem.empty() && (stem.back() == ' ')) stem.pop_back();
  static constexpr std::array<std::string_view, 6> fixed = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  if (std::find(fixed.begin(), fixed.end(), stem) != fixed.end()) return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '0' && stem[3] <= '9';
}

unexpected<error> refused(std::string_view name) {
  return fail("refusing archive entry \"" + std::string(name) + "\": its path leaves the extraction folder");
}

}  // namespace

struct ZipArchive::Handle {
  zip_t* archive = nullptr;
  // zip_discard closes the archive without writing anything back.
  ~Handle() {
    if (archive != nullptr) zip_discard(archive);
  }
};

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle, std::vector<ZipEntry> entries)
    : m_handle(std::move(handle)), m_entries(std::move(entries)) {}
// Defaulted here, where Handle is complete, because the unique_ptr has to be able to destroy it.
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

result<ZipArchive> ZipArchive::open(std::span<const std::byte> data) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer, which stays the caller's.
  zip_source_t* source = zip_source_buffer_create(data.data(), data.size(), 0, &error);
  if (source == nullptr) {
    std::string text = error_text(&error);
    zip_error_fini(&error);
    return fail(std::move(text));
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive == nullptr) {
    // On failure the source still belongs to us.
    zip_source_free(source);
    std::string text = error_text(&error);
    zip_error_fini(&error);
    return fail(std::move(text));
  }
  zip_error_fini(&error);
  // From here on the handle owns the archive, so each early return below closes it.
  auto handle = std::make_unique<Handle>();
  handle->archive = archive;

  const zip_int64_t count = zip_get_num_entries(archive, 0);
  std::vector<ZipEntry> entries;
  // A negative count cast to an unsigned size would ask for a huge reservation.
  entries.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) {
      return fail(archive_error_text(archive));
    }
    if ((stat.valid & ZIP_STAT_NAME) == 0 || stat.name == nullptr) return fail("archive entry without a name");
    ZipEntry entry;
    entry.name = stat.name;
    entry.size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
    entry.is_directory = entry.name.ends_with('/');
    entries.push_back(std::move(entry));
  }
  return ZipArchive(std::move(handle), std::move(entries));
}

result<std::filesystem::path> safe_entry_path(std::string_view name) {
  if (name.empty()) return fail("refusing archive entry with an empty name");
  // The colon test covers drive letters such as "C:x" and NTFS stream names such as "a.txt:s".
  if (name.find('\0') != std::string_view::npos || name.find(':') != std::string_view::npos) return refused(name);
  if (name.front() == '/' || name.front() == '\\') return refused(name);
  std::filesystem::path relative;
  std::string_view rest = name;
  while (!rest.empty()) {
    const auto separator = rest.find_first_of("/\\");
    const std::string_view component = rest.substr(0, separator);
    rest = separator == std::string_view::npos ? std::string_view{} : rest.substr(separator + 1);
    // Empty and "." components add nothing: "a//./b\c" becomes a/b/c, and the trailing slash of a
    // folder name disappears.
    if (component.empty() || component == ".") continue;
    // "a/../b" is refused too, although it would end up inside the folder.
    if (component == ".." || is_device_name(component)) return refused(name);
    // Windows drops trailing dots and spaces, so "..." or ".. " would act as "..".
    if (component.find_first_not_of(". ") == std::string_view::npos) return refused(name);
    relative /= utf8_path(component);
  }
  // Names such as "./" leave no component and would map to the extraction folder itself.
  if (relative.empty()) return refused(name);
  return relative;
}

result<void> ZipArchive::extract_all(const std::filesystem::path& target) const {
  std::vector<std::filesystem::path> paths;
  paths.reserve(m_entries.size());
  for (const ZipEntry& entry : m_entries) {
    auto path = safe_entry_path(entry.name);
    if (!path) return unexpected(std::move(path).error());
    paths.push_back(std::move(*path));
  }

  std::error_code ec;
  const std::filesystem::path root = std::filesystem::weakly_canonical(target, ec);
  if (ec) return fail(ec.message());

  std::vector<char> buffer(64 * 1024);
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    const std::filesystem::path destination = root / paths[i];
    if (m_entries[i].is_directory) {
      std::filesystem::create_directories(destination, ec);
      if (ec) return fail(ec.message());
      continue;
    }
    std::filesystem::create_directories(destination.parent_path(), ec);
    if (ec) return fail(ec.message());
    // A link planted by an earlier entry must not redirect a later write.
    const auto resolved = std::filesystem::weakly_canonical(destination.parent_path(), ec);
    if (ec) return fail(ec.message());
    // Compares whole components, so with root /out the folder /out/a passes and /out2 does not.
    const auto [root_end, unused] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    if (root_end != root.end()) return refused(m_entries[i].name);
    // symlink_status looks at the link itself. Removing it makes the stream below create a new
    // file instead of writing to the link's target.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(destination, ec))) {
      std::filesystem::remove(destination, ec);
    }

    zip_file_t* file = zip_fopen_index(m_handle->archive, i, 0);
    if (file == nullptr) return fail(archive_error_text(m_handle->archive));
    // Truncation makes a later entry with the same path replace the content of an earlier one.
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    if (!out) {
      zip_fclose(file);
      return fail("could not create " + path_utf8(destination));
    }
    while (true) {
      const zip_int64_t read = zip_fread(file, buffer.data(), buffer.size());
      if (read < 0) {
        std::string text = error_text(zip_file_get_error(file));
        zip_fclose(file);
        return fail(std::move(text));
      }
      if (read == 0) break;
      out.write(buffer.data(), static_cast<std::streamsize>(read));
      if (!out) {
        zip_fclose(file);
        return fail("could not write " + path_utf8(destination));
      }
    }
    // zip_fclose reports a CRC mismatch only here.
    const int closed = zip_fclose(file);
    // Closing flushes what the stream still buffers, so a full disk may show up only in the last
    // check of out below.
    out.close();
    if (closed != 0) {
      zip_error_t close_error;
      // zip_fclose returns a bare libzip error code, which needs a zip_error_t around it to give a
      // message.
      zip_error_init_with_code(&close_error, closed);
      std::string text = error_text(&close_error);
      zip_error_fini(&close_error);
      return fail(std::move(text));
    }
    if (!out) return fail("could not write " + path_utf8(destination));
  }
  return {};
}

}  // namespace quillbox::base
