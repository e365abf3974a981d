// SPDX-License-Identifier: MIT
#include "app/services/local_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace quillbox::app::services::detail {
namespace {

class unique_fd {
 public:
  explicit unique_fd(int fd) noexcept : m_fd(fd) {}
  unique_fd(const unique_fd&) = delete;
  unique_fd& operator=(const unique_fd&) = delete;
  ~unique_fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int get() const noexcept { return m_fd; }

 private:
  int m_fd;
};

struct FreeText {
  void operator()(char* text) const { std::free(text); }
};

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool is_system_device_name(std::string_view) { return false; }

result<std::filesystem::path> real_path(const std::filesystem::path& path) {
  // realpath reads link targets and folder entries; it opens nothing.
  std::unique_ptr<char, FreeText> resolved(::realpath(path.c_str(), nullptr));
  if (!resolved) return fail("cannot open it");
  return std::filesystem::path(resolved.get());
}

result<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // stat does not open: a pipe here would block an open() until a writer came, and a device
  // could do anything.
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) return fail("cannot open it");
  if (!S_ISREG(before.st_mode)) return fail("not a regular file");
  const std::string too_large = "larger than " + std::to_string(max_bytes) + " bytes";
  if (static_cast<std::uintmax_t>(before.st_size) > max_bytes) return fail(too_large);

  // The entry may have been swapped for a pipe or a link since: open without waiting or
  // following, then make sure it is still the file that was checked.
  const unique_fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return fail("cannot open it");
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || !same_file(before, opened)) {
    return fail("not a regular file");
  }

  // The file may also grow while it is read: never take more than the cap.
  std::vector<std::uint8_t> bytes(
      static_cast<std::size_t>(opened.st_size) < max_bytes ? static_cast<std::size_t>(opened.st_size) : max_bytes);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() > max_bytes) return fail(too_large);
      bytes.resize(bytes.size() +
                   (bytes.size() < max_bytes ? std::min<std::size_t>(max_bytes - bytes.size(), 1 << 20) : 1));
    }
    const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail("cannot read it");
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace quillbox::app::services::detail
