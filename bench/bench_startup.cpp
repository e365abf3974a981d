// SPDX-License-Identifier: MIT
// Start-up of the real quillbox executable against two floors, in turn: a minimal GTK + WebKitGTK
// program that loads the same loopback page (time from process start to the page's load event),
// and a GTK window alone linked against the engine (time from process start to the window being
// mapped; GTK alone, <window alone>_gtk, for information). Then the idle private memory of each host process (and
// of the web engine's own processes) some time after the load, and the stripped size of quillbox.
//
// Usage: bench_startup <quillbox> <baseline> <window alone> <work dir> [--port P] [--rounds N] [--quick]
//   quillbox must be built with the frontend address http://127.0.0.1:<P>/startup.html.
//   Needs $DISPLAY, and no other program mapping windows on that display.
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.hpp"
#include "support/loopback_http_server.hpp"
#include "support/report_row.hpp"

namespace {

using namespace quillbox::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* page = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>start-up</title></head>
<body><h1>Loaded</h1>
<script>addEventListener('load', () => fetch('/report/loaded', { method: 'POST', body: '{}' }));</script>
</body></html>)";

struct LoadClock {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<Clock::time_point> loaded;
};

struct Launch {
  pid_t pid = -1;
  double mapped_ms = -1;
  double loaded_ms = -1;
};

double ms_between(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// Starts `program` with `url` (when given) and waits for its first mapped top-level window and,
// when `loads`, the page's load report. The child is left running.
Launch launch(Display* display, LoadClock& clock, const std::vector<std::string>& argv, const fs::path& home,
              const fs::path& log, bool loads = true) {
  {
    std::lock_guard lock(clock.mutex);
    clock.loaded.reset();
  }
  XSync(display, False);
  while (XPending(display) > 0) {
    XEvent stale;
    XNextEvent(display, &stale);
  }
  Launch out;
  const auto start = Clock::now();
  out.pid = start_child(argv, {.environment = {{"HOME", home.string()},
                                               {"XDG_DATA_HOME", (home / ".local/share").string()},
                                               {"XDG_CACHE_HOME", (home / ".cache").string()},
                                               {"XDG_CONFIG_HOME", (home / ".config").string()}},
                               .stdout_path = log.string() + ".out",
                               .stderr_path = log.string() + ".err"});
  const auto deadline = start + std::chrono::seconds(60);
  while (Clock::now() < deadline) {
    if (out.mapped_ms < 0) {
      pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
      ::poll(&descriptor, 1, 5);
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && !event.xmap.override_redirect && out.mapped_ms < 0) {
          out.mapped_ms = ms_between(start, Clock::now());
        }
      }
    }
    if (!loads && out.mapped_ms >= 0) break;
    std::unique_lock lock(clock.mutex);
    if (clock.loaded) {
      out.loaded_ms = ms_between(start, *clock.loaded);
      if (out.mapped_ms >= 0) break;
    } else if (out.mapped_ms >= 0) {
      clock.changed.wait_until(lock, deadline, [&] { return clock.loaded.has_value(); });
    }
  }
  return out;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

std::string mib_text(std::uint64_t kib) { return fixed(static_cast<double>(kib) / 1024, 1) + " MiB"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: %s <quillbox> <baseline> <window alone> <work dir> [--port P] [--rounds N] [--quick]\n",
                 argv[0]);
    return 2;
  }
  const std::string quillbox = argv[1];
  const std::string baseline = argv[2];
  const std::string window_alone = argv[3];
  const fs::path work = argv[4];
  std::uint16_t port = 18650;
  int rounds = 5;
  int idle_seconds = 60;
  for (int i = 5; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc)
      port = static_cast<std::uint16_t>(std::atoi(argv[++i]));
    else if (arg == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--quick")
      idle_seconds = 5;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    report_row("start-up benchmark", "no X display", "", NAN, "", false);
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  fs::remove_all(work);
  fs::create_directories(work / "home-quillbox");
  fs::create_directories(work / "home-baseline");
  fs::create_directories(work / "home-window");
  fs::create_directories(work / "home-window-gtk");

  LoadClock clock;
  LoopbackHttpServer server(port, [&](const HttpRequest& request) {
    HttpResponse response;
    if (request.method == "POST" && request.path == "/report/loaded") {
      std::lock_guard lock(clock.mutex);
      if (!clock.loaded) clock.loaded = request.received;
      clock.changed.notify_all();
    } else if (request.path == "/latest.json") {
      response.status = 204;  // no update, so the start-up update check ends at once
    } else if (request.path == "/startup.html") {
      response.content_type = "text/html; charset=utf-8";
      response.body = page;
    } else {
      response.status = 404;
    }
    return response;
  });
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/startup.html";
  const std::vector<std::string> quillbox_argv{quillbox};
  const std::vector<std::string> baseline_argv{baseline, url};
  const std::vector<std::string> window_argv{window_alone};
  // Built beside it (bench/CMakeLists.txt).
  const std::vector<std::string> window_gtk_argv{window_alone + "_gtk"};

  std::vector<double> own_mapped, own_loaded, base_mapped, base_loaded, window_mapped, window_gtk_mapped;
  bool failed = false;
  enum class Program { window, window_gtk, bare, own };
  // Round 0 warms the profiles and the page cache and is not counted; every other round takes
  // the programs in the reverse order.
  for (int round = 0; round <= rounds && !failed; ++round) {
    std::vector<Program> order{Program::window_gtk, Program::window, Program::bare, Program::own};
    if (round % 2 == 0) std::reverse(order.begin(), order.end());
    for (const Program program : order) {
      const char* name = program == Program::own      ? "quillbox"
                         : program == Program::bare   ? "baseline"
                         : program == Program::window ? "window"
                                                      : "window-gtk";
      const auto& program_argv = program == Program::own      ? quillbox_argv
                                 : program == Program::bare   ? baseline_argv
                                 : program == Program::window ? window_argv
                                                              : window_gtk_argv;
      const bool loads = program == Program::own || program == Program::bare;
      const auto result =
          launch(display, clock, program_argv, work / (std::string("home-") + name), work / name, loads);
      stop_child(result.pid);
      if (result.mapped_ms < 0 || (loads && result.loaded_ms < 0)) {
        report_row(std::string("start-up of ") + name,
                   "no window or no load within 60 s (see " + (work / (std::string(name) + ".err")).string() + ")", "",
                   NAN, "", false);
        failed = true;
        break;
      }
      if (round == 0) continue;
      if (!loads) {
        (program == Program::window ? window_mapped : window_gtk_mapped).push_back(result.mapped_ms);
        continue;
      }
      (program == Program::own ? own_mapped : base_mapped).push_back(result.mapped_ms);
      (program == Program::own ? own_loaded : base_loaded).push_back(result.loaded_ms);
    }
  }
  if (!failed) {
    const double mapped = median(own_mapped), mapped_window = median(window_mapped);
    const double loaded = median(own_loaded), loaded_base = median(base_loaded);
    report_row("start-up to window mapped", fixed(mapped, 0) + " ms", fixed(mapped_window, 0) + " ms (window alone)",
               mapped / mapped_window, "<= 1.10x", mapped / mapped_window <= 1.1);
    report_row("start-up to page loaded", fixed(loaded, 0) + " ms", fixed(loaded_base, 0) + " ms (bare program)",
               loaded / loaded_base, "<= 0.95x", loaded / loaded_base <= 0.95);
    const double mapped_base = median(base_mapped);
    report_row("  start-up to window mapped", fixed(mapped, 0) + " ms", fixed(mapped_base, 0) + " ms (bare program)",
               mapped / mapped_base, "", std::nullopt);
    report_row("  start-up to window mapped, bare program", fixed(mapped_base, 0) + " ms",
               fixed(mapped_window, 0) + " ms (window alone)", mapped_base / mapped_window, "", std::nullopt);
    const double mapped_gtk = median(window_gtk_mapped);
    report_row("  start-up to window mapped, window alone", fixed(mapped_window, 0) + " ms",
               fixed(mapped_gtk, 0) + " ms (without the engine's libraries)", mapped_window / mapped_gtk, "",
               std::nullopt);

    // Idle memory: both programs running side by side, measured after the same idle time.
    std::vector<Launch> idle;
    for (const bool own : {true, false}) {
      idle.push_back(launch(display, clock, own ? quillbox_argv : baseline_argv,
                            work / (own ? "home-quillbox" : "home-baseline"),
                            work / (own ? "quillbox-idle" : "baseline-idle")));
    }
    std::this_thread::sleep_for(std::chrono::seconds(idle_seconds));
    const auto own_kib = private_memory_kib(idle[0].pid).value_or(0);
    const auto base_kib = private_memory_kib(idle[1].pid).value_or(0);
    const double ratio = static_cast<double>(own_kib) / static_cast<double>(base_kib);
    report_row("idle private memory, host process (" + std::to_string(idle_seconds) + " s)", mib_text(own_kib),
               mib_text(base_kib) + " (baseline)", ratio, "<= 1.15x", ratio <= 1.15);
    // Written pages only: the clean ones are file pages (code) that only this process maps.
    const auto own_dirty = private_memory_kib(idle[0].pid, true).value_or(0);
    const auto base_dirty = private_memory_kib(idle[1].pid, true).value_or(0);
    report_row("  idle private dirty memory, host process", mib_text(own_dirty), mib_text(base_dirty) + " (baseline)",
               static_cast<double>(own_dirty) / static_cast<double>(base_dirty), "", std::nullopt);
    // Where the difference lies: the mappings with the most extra private memory.
    const auto own_maps = private_memory_by_mapping_kib(idle[0].pid);
    auto base_maps = private_memory_by_mapping_kib(idle[1].pid);
    std::vector<std::pair<std::int64_t, std::string>> extra;
    for (const auto& [name, kib] : own_maps) {
      extra.emplace_back(static_cast<std::int64_t>(kib) - static_cast<std::int64_t>(base_maps[name]), name);
    }
    std::sort(extra.rbegin(), extra.rend());
    for (std::size_t i = 0; i < extra.size() && i < 8 && extra[i].first >= 64; ++i) {
      const auto& name = extra[i].second;
      report_row("  extra private memory, " + name, std::to_string(own_maps.at(name)) + " KiB",
                 std::to_string(base_maps[name]) + " KiB (baseline)", NAN, "", std::nullopt);
    }
    for (std::size_t i = 0; i < idle.size(); ++i) {
      for (const auto& [pid, name] : descendants(idle[i].pid)) {
        const auto kib = private_memory_kib(pid);
        if (!kib || name.find("WebKit") == std::string::npos) continue;
        report_row(std::string("  idle private memory, ") + name + (i == 0 ? " (quillbox)" : " (baseline)"),
                   mib_text(*kib), "", NAN, "", std::nullopt);
      }
    }
    for (const auto& running : idle) stop_child(running.pid);
  }

  // The shipped binary is stripped; strip a copy to measure it.
  const fs::path stripped = work / "quillbox.stripped";
  if (std::system(("strip -o '" + stripped.string() + "' '" + quillbox + "'").c_str()) == 0) {
    const auto bytes = fs::file_size(stripped);
    report_row("stripped quillbox binary size", fixed(static_cast<double>(bytes) / 1e6, 2) + " MB", "", NAN, "<= 5 MB",
               bytes <= 5'000'000);
  } else {
    report_row("stripped quillbox binary size", "strip failed", "", NAN, "", false);
  }
  XCloseDisplay(display);
  return failed ? 1 : 0;
}
