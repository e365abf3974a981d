// SPDX-License-Identifier: MIT
// The real start-up sequence and web view, loading the page at argv[1] as its own frontend, with
// extra commands for the bridge benchmark:
//   "bench_prepare" {size}: builds a body of `size` bytes and keeps it for the next call below;
//   "bench_bytes" {size}: answers with `size` raw bytes (the kept body when it has that size);
//   "bench_channel_bytes" {size, channel}: sends `size` raw bytes the same way on the channel,
//   answers null;
//   "bench_emit" {event, count}: emits `count` events named `event` from the UI thread, each
//   with the payload {"n": i}, answers null;
//   "bench_memory" {reset}: answers {rss, peak} of this process in bytes; with reset, the peak
//   starts again from the current size.
//   "bench_transport": answers {scheme, message}, how many calls (this one aside) came on each
//   transport (the page cannot tell: nothing of the message channel is visible to it).
// With `--page-scripts <file>` it only writes the bridge's scripts for a page's main frame (its
// page side: `invoke`, callbacks, events), with the key "floor", for the floor program to run.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "app/app_context.hpp"
#include "app/run.hpp"
#include "app/webview_wiring.hpp"
#include "bridge/command/command_invocation.hpp"
#include "bridge/scripts/script_bundle.hpp"

namespace {

using quillbox::bridge::argument;
using quillbox::bridge::Bytes;
using quillbox::bridge::CommandInvocation;

// The bridge's event service, handed over once the first web view has built it. Thread: UI.
std::shared_ptr<quillbox::bridge::EventService> bench_events;

// Filled before the page starts, so that building a body costs one copy and nothing more, and
// the pattern is not counted in a reply's peak memory.
const Bytes& pattern() {
  static const Bytes filled = [] {
    Bytes bytes(64u << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
    return bytes;
  }();
  return filled;
}

Bytes pattern_bytes(std::uint32_t size) {
  const Bytes& all = pattern();
  return Bytes(all.begin(), all.begin() + std::min<std::size_t>(size, all.size()));
}

// Building a body in fresh memory costs the command a page fault per 4 KiB: on a virtual machine
// about a tenth of a 16 MiB reply's time. The floor serves a static buffer, so to time the
// bridge's reply path alone the page has the body built before the clock starts.
Bytes& prepared() {
  static Bytes body;
  return body;
}

Bytes body_of(std::uint32_t size) {
  if (prepared().size() != std::min<std::size_t>(size, pattern().size())) return pattern_bytes(size);
  return std::exchange(prepared(), Bytes());
}

std::uint64_t status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1));
  }
  return 0;
}

// Calls by transport: only the scheme's requests carry the bridge's own headers.
std::atomic<std::uint64_t> calls_by_scheme{0};
std::atomic<std::uint64_t> calls_by_message{0};

bool bench_commands(CommandInvocation& invocation) {
  if (invocation.command() == "bench_transport") {
    return invocation.resolve({{"scheme", calls_by_scheme.load()}, {"message", calls_by_message.load()}});
  }
  (invocation.headers().contains("Bridge-Callback") ? calls_by_scheme : calls_by_message).fetch_add(1);
  if (invocation.command() == "bench_prepare") {
    const auto size = argument<std::uint32_t>(invocation, "size");
    if (!size) return invocation.reject("bad bench_prepare arguments");
    prepared() = pattern_bytes(*size);
    return invocation.resolve(nullptr);
  }
  if (invocation.command() == "bench_bytes") {
    const auto size = argument<std::uint32_t>(invocation, "size");
    if (!size) return invocation.reject("bad bench_bytes arguments");
    return invocation.resolve_raw(body_of(*size));
  }
  if (invocation.command() == "bench_channel_bytes") {
    const auto size = argument<std::uint32_t>(invocation, "size");
    const auto channel = argument<quillbox::bridge::Channel>(invocation, "channel");
    if (!size || !channel) return invocation.reject("bad bench_channel_bytes arguments");
    if (!channel->send_raw(body_of(*size))) return invocation.reject("channel send failed");
    return invocation.resolve(nullptr);
  }
  if (invocation.command() == "bench_emit") {
    const auto event = argument<std::string>(invocation, "event");
    const auto count = argument<std::uint32_t>(invocation, "count");
    if (!event || !count || !bench_events) return invocation.reject("bad bench_emit arguments");
    for (std::uint32_t i = 0; i < *count; ++i) {
      if (!bench_events->emit(*event, {{"n", i}})) return invocation.reject("emit failed");
    }
    return invocation.resolve(nullptr);
  }
  if (invocation.command() == "bench_memory") {
    const auto reset = argument<bool>(invocation, "reset");
    // Writing 5 to clear_refs sets the peak resident size back to the current one.
    if (reset && *reset) std::ofstream("/proc/self/clear_refs") << "5";
    return invocation.resolve({{"rss", status_kib("VmRSS") * 1024}, {"peak", status_kib("VmHWM") * 1024}});
  }
  return false;
}

int write_page_scripts(const char* path) {
  quillbox::bridge::ScriptBundleOptions options;
  options.invoke_key = "floor";
  options.window_label = "main";
  options.webview_label = "main";
  std::ofstream out(path, std::ios::binary);
  for (const auto& script : quillbox::bridge::ScriptBundle::build(options)) {
    if (script.main_frame_only) out << script.source << "\n;\n";
  }
  return out.flush() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <frontend url> | --page-scripts <file>\n", argv[0]);
    return 2;
  }
  if (std::string(argv[1]) == "--page-scripts") return argc == 3 ? write_page_scripts(argv[2]) : 2;
  static std::string url = argv[1];
  (void)pattern();
  quillbox::app::WebViewExtras extras;
  extras.own_commands.push_back(&bench_commands);
  extras.events_built = [](const std::shared_ptr<quillbox::bridge::EventService>& events) { bench_events = events; };
  quillbox::app::detail::run_with(
      [] {
        quillbox::app::ContextInputs inputs = quillbox::app::compiled_context_inputs();
        inputs.frontend_url = url;
        inputs.identifier = "org.quillbox.bench-probe";
        return quillbox::app::build_context(inputs);
      },
      std::move(extras));
}
