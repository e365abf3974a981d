// SPDX-License-Identifier: MIT
#include "tools/release/private_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/utf8.hpp"

namespace quillbox::release {
namespace {

unexpected<error> os_failure(const std::filesystem::path& path, const char* what) {
  return fail("cannot " + std::string(what) + " " + base::path_utf8(path) + ": " + std::strerror(errno));
}

}  // namespace

result<void> write_private_file(const std::filesystem::path& path, std::string_view content, bool replace) {
  if (replace && ::unlink(path.c_str()) != 0 && errno != ENOENT) return os_failure(path, "remove");
  // O_EXCL and O_NOFOLLOW: a planted file or link at the path is refused, never written through.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    if (errno == EEXIST) return fail(base::path_utf8(path) + " already exists (use --force to replace it)");
    return os_failure(path, "create");
  }
  // The umask can only remove bits; this makes the mode exact whatever it is.
  if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
    ::close(fd);
    return os_failure(path, "set the permissions of");
  }
  std::size_t written = 0;
  while (written < content.size()) {
    const auto n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return os_failure(path, "write");
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return os_failure(path, "write");
  return {};
}

}  // namespace quillbox::release
