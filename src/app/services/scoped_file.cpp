// SPDX-License-Identifier: MIT
#include "app/services/scoped_file.hpp"

#include <filesystem>
#include <utility>

#include "base/local_path.hpp"
#include "app/services/local_file.hpp"

namespace quillbox::app::services {
namespace {

namespace fs = std::filesystem;

// Checks a path twice, first as text and then by where its links lead, and reads the file only
// after both. The roots that admitted the text are the only ones tried in the second check. Both
// refusals share this wording.
constexpr std::string_view outside_scope = "outside the dropped files and the download folder";

}  // namespace

result<std::vector<std::uint8_t>> read_scoped_file(std::string_view text, const ReadScope& scope,
                                                   std::size_t max_bytes) {
  // A NUL would end the name early in system calls that take C strings, so the name checked and
  // the name opened could differ.
  if (text.empty() || text.find('\0') != std::string_view::npos) return fail("cannot open it");
  if (base::is_device_or_network_path(text) || detail::is_system_device_name(text)) return fail("not a local file");

  const fs::path requested = base::normal_absolute(base::utf8_path(text));
  std::vector<fs::path> roots;
  if (scope.files) roots = scope.files->admitting_roots(requested);
  if (scope.download_folder) {
    if (auto downloads = scope.download_folder(); downloads && !downloads->empty()) {
      const fs::path folder = base::normal_absolute(base::utf8_path(*downloads));
      if (folder.is_absolute() && base::is_within(requested, folder)) roots.push_back(folder);
    }
  }
  if (roots.empty()) return fail(std::string(outside_scope));

  // A link inside an admitted folder may point anywhere; what counts is where it leads.
  auto real = detail::real_path(requested);
  if (!real) return unexpected(std::move(real).error());
  bool inside = false;
  for (const fs::path& root : roots) {
    // Roots are resolved too: if the download folder is itself a link, the real file lies under
    // the link's target. A root that cannot be resolved admits nothing.
    auto real_root = detail::real_path(root);
    if (real_root && base::is_within(*real, *real_root)) {
      inside = true;
      break;
    }
  }
  if (!inside) return fail(std::string(outside_scope));
  // Reads by the resolved path, the one the check was made on.
  return detail::read_regular_file(*real, max_bytes);
}

}  // namespace quillbox::app::services
