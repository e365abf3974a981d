// SPDX-License-Identifier: MIT
// A small program on the real host lifecycle, for the restart tests.
//   restart_probe <dir> <mode> [arguments...]
// The first instance (no <dir>/first yet) shows a window and restarts: from a worker thread
// (mode "thread"), on the main thread ("main"), or from a worker thread after deleting its own
// executable ("thread-deleted"). Its exit cleanup writes <dir>/cleanup. The next instance writes
// its arguments, working directory and QUILLBOX_PROBE_ENV to <dir>/second and exits with 0.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "host/application.hpp"
#include "host/process.hpp"

namespace {

namespace fs = std::filesystem;
using quillbox::host::Application;

void write_file(const fs::path& path, const std::string& text) {
  const fs::path partial = path.string() + ".partial";
  std::ofstream(partial) << text;
  fs::rename(partial, path);
}

int second_instance(const fs::path& dir, int argc, char** argv) {
  std::string text;
  for (int i = 0; i < argc; ++i) text += std::string(argv[i]) + "\n";
  text += "cwd=" + fs::current_path().string() + "\n";
  const char* env = std::getenv("QUILLBOX_PROBE_ENV");
  text += "env=" + std::string(env ? env : "(unset)") + "\n";
  write_file(dir / "second", text);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const fs::path dir = argv[1];
  const std::string mode = argv[2];
  if (fs::exists(dir / "first")) return second_instance(dir, argc, argv);
  write_file(dir / "first", std::to_string(getpid()));

  auto created = Application::create();
  if (!created) return 3;
  Application& app = **created;
  app.set_exit_cleanup([dir] { write_file(dir / "cleanup", "done"); });
  app.run([mode](Application& running) -> quillbox::result<void> {
    quillbox::host::WindowOptions options;
    options.label = "main";
    options.title = "Quillbox restart probe";
    options.width = 400;
    options.height = 300;
    auto window = running.create_window(options);
    if (!window) return quillbox::unexpected(window.error());
    if (mode == "main") {
      (void)running.post([&running] { running.restart(); });
    } else {
      if (mode == "thread-deleted") {
        std::error_code ignored;
        fs::remove(fs::read_symlink("/proc/self/exe"), ignored);
      }
      std::thread([&running] { running.restart(); }).detach();
    }
    return {};
  });
}
