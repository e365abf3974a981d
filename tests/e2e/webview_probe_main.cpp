// SPDX-License-Identifier: MIT
// The real start-up sequence and web view, loading the page at argv[1] as its own frontend
// (and, when given, checking for updates at the plain-http endpoint argv[2]), with two extra
// commands for bridge tests:
//   "probe_big" {size}: sends `size` bytes (byte i is i % 251) through the ordered channel
//                       "onChunk", then answers null;
//   "probe_count" {count, onMessage}: sends 0..count-1 through the channel, then answers null;
//   "probe_echo" {value, onMessage}: sends `value` through the channel, then answers with it;
//   "probe_emit" {event, count}: emits `count` events named `event` with the payloads {"n": i},
//                       all in this one turn of the UI thread, then answers null;
//   "probe_later" {delayMs, value, count?, onMessage?}: on the task pool, after `delayMs`, sends
//                 0..count-1 through the channel (when given), then answers with `value`;
//   "probe_busy" {ms}: keeps every worker of the task pool busy for `ms`, answering at once, so
//                 that the asynchronous commands sent meanwhile run only after it.
// Environment read by the probe alone:
//   QUILLBOX_PROBE_RECOVERY "notice_ms,commit_ms,retry_s,max_reloads,crash_window_s": shorter
//     waits of the load supervisor;
//   QUILLBOX_PROBE_STATUS_REPORT <url>: a document that is not http or https (the status
//     screen) POSTs there what of the bridge it can see.
//   QUILLBOX_PROBE_LEAK_KEY: a script that runs before the bridge's, in the top frame, keeps the
//     invoke key of the bridge's first scheme request in window.__PROBE_LEAKED_KEY__, as page
//     code that got hold of the key some other way would have it.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "app/app_context.hpp"
#include "app/run.hpp"
#include "app/webview_wiring.hpp"
#include "base/task_pool.hpp"
#include "bridge/command/command_invocation.hpp"

namespace {

using quillbox::bridge::argument;
using quillbox::bridge::Channel;
using quillbox::bridge::CommandInvocation;

// The bridge's event service, handed over once the first web view has built it. Thread: UI.
std::shared_ptr<quillbox::bridge::EventService> probe_events;

bool probe_commands(CommandInvocation& invocation) {
  if (invocation.command() == "probe_big") {
    auto size = argument<std::uint32_t>(invocation, "size");
    auto channel = argument<Channel>(invocation, "onChunk");
    if (!size || !channel) return invocation.reject("bad probe_big arguments");
    quillbox::bridge::Bytes bytes(*size);
    for (std::uint32_t i = 0; i < *size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
    (void)channel->send_raw(bytes);
    return invocation.resolve(nullptr);
  }
  if (invocation.command() == "probe_count") {
    auto count = argument<std::uint32_t>(invocation, "count");
    auto channel = argument<Channel>(invocation, "onMessage");
    if (!count || !channel) return invocation.reject("bad probe_count arguments");
    for (std::uint32_t i = 0; i < *count; ++i) (void)channel->send(i);
    return invocation.resolve(nullptr);
  }
  if (invocation.command() == "probe_emit") {
    auto event = argument<std::string>(invocation, "event");
    auto count = argument<std::uint32_t>(invocation, "count");
    if (!event || !count || !probe_events) return invocation.reject("bad probe_emit arguments");
    for (std::uint32_t i = 0; i < *count; ++i) {
      if (!probe_events->emit(*event, {{"n", i}})) return invocation.reject("emit failed");
    }
    return invocation.resolve(nullptr);
  }
  if (invocation.command() == "probe_echo") {
    auto value = argument<nlohmann::json>(invocation, "value");
    auto channel = argument<Channel>(invocation, "onMessage");
    if (!value || !channel) return invocation.reject("bad probe_echo arguments");
    (void)channel->send(*value);
    return invocation.resolve(*value);
  }
  if (invocation.command() == "probe_later") {
    auto delay = argument<std::uint32_t>(invocation, "delayMs");
    auto value = argument<nlohmann::json>(invocation, "value");
    auto count = argument<std::optional<std::uint32_t>>(invocation, "count");
    auto given = argument<std::optional<nlohmann::json>>(invocation, "onMessage");
    if (!delay || !value || !count || !given) return invocation.reject("bad probe_later arguments");
    std::optional<Channel> channel;
    if (*given) {
      auto made = argument<Channel>(invocation, "onMessage");
      if (!made) return invocation.reject("bad probe_later arguments");
      channel = std::move(*made);
    }
    quillbox::base::shared_task_pool().spawn([invocation, delay = *delay, value = *value, count = count->value_or(0),
                                              channel = std::move(channel)]() mutable {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      if (channel) {
        for (std::uint32_t i = 0; i < count; ++i) (void)channel->send(i);
      }
      channel.reset();
      invocation.resolve(value);
    });
    return true;
  }
  if (invocation.command() == "probe_busy") {
    auto ms = argument<std::uint32_t>(invocation, "ms");
    if (!ms) return invocation.reject("bad probe_busy arguments");
    quillbox::base::TaskPool& pool = quillbox::base::shared_task_pool();
    for (std::size_t i = 0; i < pool.size(); ++i) {
      pool.spawn([ms = *ms] { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    }
    return invocation.resolve(nullptr);
  }
  return false;
}

// What the probe adds to its web views, as its environment asks.
quillbox::app::WebViewExtras probe_extras() {
  quillbox::app::WebViewExtras extras;
  extras.own_commands.push_back(&probe_commands);
  extras.events_built = [](const std::shared_ptr<quillbox::bridge::EventService>& events) { probe_events = events; };
  if (const char* recovery = std::getenv("QUILLBOX_PROBE_RECOVERY")) {
    std::istringstream fields(recovery);
    long notice = 0, commit = 0, retry = 0, reloads = 0, window = 0;
    char comma = 0;
    fields >> notice >> comma >> commit >> comma >> retry >> comma >> reloads >> comma >> window;
    quillbox::host::LoadSupervisorOptions options;
    options.loading_notice_after = std::chrono::milliseconds(notice);
    options.commit_timeout = std::chrono::milliseconds(commit);
    options.retry_delays = {std::chrono::seconds(retry)};
    options.max_reloads = static_cast<int>(reloads);
    options.crash_window = std::chrono::seconds(window);
    extras.recovery = options;
  }
  if (std::getenv("QUILLBOX_PROBE_LEAK_KEY")) {
    extras.early_page_scripts.push_back(
        "(function () { const real = window.fetch; window.fetch = function (input, init) {"
        " const key = init && init.headers && init.headers['Bridge-Invoke-Key'];"
        " if (typeof key === 'string' && !window.__PROBE_LEAKED_KEY__) window.__PROBE_LEAKED_KEY__ = key;"
        " return Reflect.apply(real, this, arguments); }; })();");
  }
  if (const char* report = std::getenv("QUILLBOX_PROBE_STATUS_REPORT")) {
    // Reported at document start: the screen's content rule forbids every request once read.
    extras.page_scripts.push_back(
        "(function () { if (location.protocol === 'http:' || location.protocol === 'https:') return;"
        " const seen = { protocol: location.protocol, internals: typeof window.__BRIDGE_INTERNALS__,"
        " shell: typeof window.isDesktopShell, takeKey: typeof window.__QUILLBOX_INVOKE_KEY__,"
        " ipc: typeof window.ipc };"
        " fetch('" +
        std::string(report) +
        "', { method: 'POST', mode: 'no-cors', body: JSON.stringify(seen) })"
        ".catch(() => {}); })();");
  }
  return extras;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <frontend url> [update endpoint]\n", argv[0]);
    return 2;
  }
  static std::string url = argv[1];
  static std::string endpoint = argc > 2 ? argv[2] : "";
  quillbox::app::detail::run_with(
      [] {
        quillbox::app::ContextInputs inputs = quillbox::app::compiled_context_inputs();
        inputs.frontend_url = url;
        inputs.identifier = "org.quillbox.e2e-probe";
        if (!endpoint.empty()) {
          inputs.update_endpoints = {endpoint};
          inputs.updater_insecure_transport = true;
        }
        return quillbox::app::build_context(inputs);
      },
      probe_extras());
}
