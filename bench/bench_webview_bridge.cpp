// SPDX-License-Identifier: MIT
// Bridge round trips in the real WebKitGTK web view against the engine's own floor, on the same
// page: floor_webview answers the same calls with nothing but the engine (a raw `ipc` scheme
// POST, a raw script-message echo, and the fastest of several ways to move N bytes), and
// webview_bridge_probe answers them through Quillbox's bridge. Each measure runs in a fresh
// process, the small ones alone and before the large ones, the programs in turn. Measured: sequential
// latency (p50, p99) and bursts of 1,000 calls over the scheme and over the message channel,
// calls with 100 in flight, host events emitted to 1, 100 and 1,000 page listeners (events per
// second) and the registering of 1,000 listeners in one loop (per listener), 1/16/64 MiB raw replies (as a command's
// reply and through a reply channel) with the host's peak memory, and, as information only, bare fetch() calls to a
// loopback HTTP server and the bridge's own page scripts run by the floor program, which split the gap between page and
// host.
//
// Usage: bench_webview_bridge <probe> <floor> <pages dir> <work dir> [--rounds N] [--parts small,events,large]
// (needs $DISPLAY; every part by default)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/child_process.hpp"
#include "support/loopback_http_server.hpp"
#include "support/report_row.hpp"

namespace {

using namespace quillbox::bench;
namespace fs = std::filesystem;
using json = nlohmann::json;

// The page's clock moves in steps (20 us in this engine, for a cross-origin isolated page), and a
// small call takes ten or so of them: a plain p50 of such calls can only read 1.00, 1.11 or 1.22
// times another. With the step known, each sample stands for the step around it and the
// percentile is read inside the step where its rank falls (the median of grouped data), for
// every program alike. Without it (step 0), the nearest-rank value.
double percentile(std::vector<double> values, double p, double step) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  if (!(step > 0)) {
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
  }
  const double rank = p * static_cast<double>(values.size());
  std::size_t below = 0;
  for (std::size_t i = 0; i < values.size();) {
    std::size_t end = i;
    while (end < values.size() && values[end] - values[i] < step / 2) ++end;  // one reading of the clock
    const auto in = static_cast<double>(end - i);
    if (static_cast<double>(below) + in >= rank)
      return values[i] - step / 2 + (rank - static_cast<double>(below)) / in * step;
    below = end;
    i = end;
  }
  return values.back();
}

std::string ms(double value) { return fixed(value, 3) + " ms"; }
std::string mbs(double value) { return fixed(value, 1) + " MB/s"; }
std::string mib_text(double size) { return std::to_string(static_cast<long>(size) >> 20) + " MiB"; }

// Samples of all rounds, by a path of keys into each round's report.
class Samples {
 public:
  void add(const std::string& report, const json& body) {
    m_reports[report].push_back(body);
    if (body.contains("clockStep") && body["clockStep"].is_number())
      m_step = std::max(m_step, body["clockStep"].get<double>());
  }
  bool has(const std::string& report) const { return m_reports.count(report) != 0; }
  std::vector<double> get(const std::string& report, const std::vector<std::string>& path) const {
    std::vector<double> out;
    const auto found = m_reports.find(report);
    if (found == m_reports.end()) return out;
    for (const json& body : found->second) {
      const json* at = &body;
      for (const auto& key : path) {
        if (!at->is_object() || !at->contains(key)) {
          at = nullptr;
          break;
        }
        at = &(*at)[key];
      }
      if (at && at->is_array()) {
        for (const json& v : *at) out.push_back(v.get<double>());
      }
    }
    return out;
  }
  // The percentile `p` of those samples, read within the pages' clock step.
  double at(const std::string& report, const std::vector<std::string>& path, double p) const {
    return percentile(get(report, path), p, m_step);
  }
  double clock_step() const { return m_step; }
  const json& first(const std::string& report) const { return m_reports.at(report).front(); }
  // Every report of every round, to be read again after the run.
  json all() const { return m_reports; }

 private:
  std::map<std::string, std::vector<json>> m_reports;
  double m_step = 0;  // the coarsest clock step that a page reported
};

// Lower is better: value / baseline must stay at or under `limit` (no limit: information).
void latency_row(const std::string& measure, double value, double baseline, std::optional<double> limit) {
  const double ratio = value / baseline;
  if (!limit) {
    report_row(measure, ms(value), ms(baseline), ratio, "", std::nullopt);
    return;
  }
  report_row(measure, ms(value), ms(baseline), ratio, "<= " + fixed(*limit, 1) + "x", ratio <= *limit);
}

double throughput(double size, double median_ms) { return size / 1e6 / (median_ms / 1000); }

void report_small(const Samples& s) {
  const auto p_of = [&](const std::string& report, const std::string& kind, const std::string& what, double p) {
    return s.at(report, {"small", kind, what}, p);
  };
  latency_row("scheme small p50 vs floor", p_of("scheme", "sequential", "bridge", 0.5),
              p_of("floor", "sequential", "scheme", 0.5), 1.2);
  latency_row("scheme small p99 vs floor", p_of("scheme", "sequential", "bridge", 0.99),
              p_of("floor", "sequential", "scheme", 0.99), 1.5);
  latency_row("scheme burst 1000 vs floor", p_of("scheme", "burst", "bridge", 0.5),
              p_of("floor", "burst", "scheme", 0.5), 1.1);
  latency_row("scheme 100 in flight, per call, vs floor", p_of("scheme", "inflight", "bridge", 0.5),
              p_of("floor", "inflight", "scheme", 0.5), std::nullopt);
  if (s.has("channel")) {
    latency_row("message small p50 vs floor", p_of("channel", "sequential", "bridge", 0.5),
                p_of("floor-channel", "sequential", "message", 0.5), 1.2);
    latency_row("message small p99 vs floor", p_of("channel", "sequential", "bridge", 0.99),
                p_of("floor-channel", "sequential", "message", 0.99), std::nullopt);
    latency_row("message burst 1000 vs floor", p_of("channel", "burst", "bridge", 0.5),
                p_of("floor-channel", "burst", "message", 0.5), 1.1);
    latency_row("message 100 in flight, per call, vs floor", p_of("channel", "inflight", "bridge", 0.5),
                p_of("floor-channel", "inflight", "message", 0.5), 1.2);
  }
  // Where each gap sits: the bridge's page scripts over the floor's bare scheme or message echo,
  // against the floor (their cost in this engine), and the bridge against them (the host's share).
  const auto split = [&](const std::string& transport, const std::string& bridge_report,
                         const std::string& floor_report, const std::string& floor_measure) {
    const std::string scripted_report = floor_report + "-scripted";
    if (!s.has(bridge_report) || !s.has(scripted_report)) return;
    for (const auto& [kind, label] : {std::pair{"sequential", " p50"}, std::pair{"burst", " burst 1000"}}) {
      const double scripted = p_of(scripted_report, kind, "scripted", 0.5);
      latency_row("floor running the page scripts: " + transport + label + " vs floor", scripted,
                  p_of(floor_report, kind, floor_measure, 0.5), std::nullopt);
      latency_row("bridge vs floor running the page scripts: " + transport + label,
                  p_of(bridge_report, kind, "bridge", 0.5), scripted, std::nullopt);
    }
  };
  split("scheme", "scheme", "floor", "scheme");
  split("message", "channel", "floor-channel", "message");
}

// Host events: 1,000 emits, each to every one of N page listeners, as events per second against
// the floor's (higher is better), and the registering of listeners, per listener.
void report_events(const Samples& s) {
  if (!s.has("scheme-events") || !s.has("floor-events")) return;
  for (const std::string count : {"1", "100", "1000"}) {
    const double bridge = 1000 / (s.at("scheme-events", {"events", "emits", count}, 0.5) / 1000);
    const double floor = 1000 / (s.at("floor-events", {"events", "emits", count}, 0.5) / 1000);
    report_row("1000 host emits to " + count + " page listeners vs floor", fixed(bridge, 0) + " events/s",
               fixed(floor, 0) + " events/s", bridge / floor, ">= 0.90x", bridge / floor >= 0.9);
  }
  // Where the time of an event goes: the page's delivery function called in a loop, without
  // the host or the engine's evaluation, against the floor's plain loop over its listeners.
  for (const std::string count : {"1", "100", "1000"}) {
    const double bridge = 1000 / (s.at("scheme-events", {"events", "direct", count}, 0.5) / 1000);
    const double floor = 1000 / (s.at("floor-events", {"events", "direct", count}, 0.5) / 1000);
    report_row("page side alone: 1000 events to " + count + " listeners vs floor", fixed(bridge, 0) + " events/s",
               fixed(floor, 0) + " events/s", bridge / floor, "", std::nullopt);
  }
  // The floor's listeners are a plain array: there is no host registration to compare with.
  const double each = s.at("scheme-events", {"events", "register"}, 0.5);
  report_row("registering 1000 listeners in one loop, per listener", ms(each), "", each / 0.05, "<= 0.050 ms",
             each <= 0.05);
}

void report_large(const Samples& s) {
  const json& floor_large = s.first("floor-large")["large"];
  for (const auto& [size_text, entry] : floor_large.items()) {
    const double size = std::stod(size_text);
    const std::string mib = mib_text(size);
    const double one_stream = throughput(size, s.at("floor-large", {"large", size_text, "one stream"}, 0.5));
    std::string fastest_name;
    double fastest = 0;
    for (const auto& [variant, unused] : entry.items()) {
      if (variant.starts_with("peak") || variant.starts_with("page scripts") || variant.ends_with(", peak read"))
        continue;
      const double rate = throughput(size, s.at("floor-large", {"large", size_text, variant}, 0.5));
      report_row("floor " + mib + ": " + variant, mbs(rate), mbs(one_stream), rate / one_stream, "", std::nullopt);
      if (rate > fastest) {
        fastest = rate;
        fastest_name = variant;
      }
    }
    // The channel-fetch command hands over a queued body whole, so one stream is the floor a
    // reply can reach; the fastest floor is shown beside it. Like the floor's, these bodies were
    // ready before the call; building one in the call is the command's own cost, shown apart.
    for (const std::string variant : {"channel", "reply"}) {
      const double rate = throughput(size, s.at("scheme-large", {"large", size_text, variant}, 0.5));
      report_row("raw " + variant + " " + mib + " vs one stream", mbs(rate), mbs(one_stream), rate / one_stream,
                 ">= 0.90x", rate / one_stream >= 0.9);
      report_row("raw " + variant + " " + mib + " vs fastest (" + fastest_name + ")", mbs(rate), mbs(fastest),
                 rate / fastest, "", std::nullopt);
      const double built = s.at("scheme-large", {"large", size_text, variant + ", body built in the call"}, 0.5);
      if (std::isnan(built)) continue;
      const double built_rate = throughput(size, built);
      report_row("raw " + variant + " " + mib + ", body built in the call, vs one stream", mbs(built_rate),
                 mbs(one_stream), built_rate / one_stream, "", std::nullopt);
    }
    // The reply's gap split as the small commands' are: the bridge's page scripts asking the floor.
    if (entry.contains("page scripts")) {
      const double scripted = throughput(size, s.at("floor-large", {"large", size_text, "page scripts"}, 0.5));
      const double reply = throughput(size, s.at("scheme-large", {"large", size_text, "reply"}, 0.5));
      report_row("floor running the page scripts: raw reply " + mib + " vs one stream", mbs(scripted), mbs(one_stream),
                 scripted / one_stream, "", std::nullopt);
      report_row("bridge vs floor running the page scripts: raw reply " + mib, mbs(reply), mbs(scripted),
                 reply / scripted, "", std::nullopt);
    }
    // The peak over the resident size before the call: the bridge's (reply and channel) against
    // the floor's, which serves from a static buffer and so shows what the engine itself holds.
    const auto peaks = s.get("scheme-large", {"large", size_text, "peak"});
    const auto floor_peaks = s.get("floor-large", {"large", size_text, "peak"});
    if (!peaks.empty() && !floor_peaks.empty()) {
      const double peak = *std::max_element(peaks.begin(), peaks.end()) / 1e6;
      const double floor_peak = *std::max_element(floor_peaks.begin(), floor_peaks.end()) / 1e6;
      const double limit = size / 1e6 + 16;
      report_row("host peak memory, " + mib + " reply", fixed(peak, 1) + " MB", fixed(floor_peak, 1) + " MB (floor)",
                 peak / limit, "<= reply + 16 MB", peak <= limit);
      report_row("host peak memory, " + mib + " reply, beyond the floor's", fixed(peak - floor_peak, 1) + " MB",
                 fixed(limit, 1) + " MB", (peak - floor_peak) / limit, "", std::nullopt);
    }
    const double fetch = throughput(size, s.at("scheme-large", {"large", size_text, "fetch"}, 0.5));
    report_row("bare fetch " + mib + " (loopback HTTP)", mbs(fetch), mbs(one_stream), fetch / one_stream, "",
               std::nullopt);
  }
}

void report_bare_fetch(const Samples& s) {
  for (const std::string report : {"scheme", "channel"}) {
    if (!s.has(report)) continue;
    latency_row("bridge " + report + " small p50 vs bare fetch", s.at(report, {"small", "sequential", "bridge"}, 0.5),
                s.at(report, {"small", "sequential", "fetch"}, 0.5), std::nullopt);
    latency_row("bridge " + report + " burst 1000 vs bare fetch", s.at(report, {"small", "burst", "bridge"}, 0.5),
                s.at(report, {"small", "burst", "fetch"}, 0.5), std::nullopt);
  }
}

// The page counts the bridge's messages on the channel: none may be sent on a scheme page (the
// bridge's or the floor's running its scripts), and every call of a channel page must be one.
bool right_transport(const std::string& name, const json& report) {
  const auto messages = report["messages"].get<long>();
  const auto transport = report.find("transport");
  const bool scheme = transport != report.end() && *transport == "scheme";
  if (scheme ? messages == 0 : messages > 2000) return true;
  report_row(name + ": transport", std::to_string(messages) + " channel messages", "", NAN, "", false);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <probe> <floor> <pages dir> <work dir> [--rounds N]\n", argv[0]);
    return 2;
  }
  const std::string probe = argv[1];
  const std::string floor_program = argv[2];
  const fs::path pages = argv[3];
  const fs::path work = argv[4];
  int rounds = 2;
  std::string parts = "small,events,large";
  for (int i = 5; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::stoi(argv[i + 1]));
    if (std::string(argv[i]) == "--parts") parts = argv[i + 1];
  }
  const auto runs = [&](const std::string& part) {
    return ("," + parts + ",").find("," + part + ",") != std::string::npos;
  };
  fs::remove_all(work);
  fs::create_directories(work / "home");

  std::mutex mutex;
  std::condition_variable reported;
  std::map<std::string, json> reports;
  auto pattern = std::make_shared<std::string>(64u << 20, '\0');
  for (std::size_t i = 0; i < pattern->size(); ++i) (*pattern)[i] = static_cast<char>(i % 251);

  LoopbackHttpServer server(0, [&](const HttpRequest& request) {
    HttpResponse response;
    if (request.method == "POST" && request.path == "/echo") {
      const auto body = json::parse(request.body, nullptr, false);
      const std::string name =
          body.is_object() && body.contains("name") && body["name"].is_string() ? body["name"].get<std::string>() : "?";
      response.content_type = "application/json";
      response.body = json("Hello, " + name + "! You've been greeted from C++!").dump();
      return response;
    }
    if (request.method == "POST" && request.path.rfind("/report/", 0) == 0) {
      std::lock_guard lock(mutex);
      reports[request.path.substr(8)] = json::parse(request.body, nullptr, false);
      reported.notify_all();
      return response;
    }
    if (request.method == "GET" && request.path.rfind("/bytes/", 0) == 0) {
      response.content_type = "application/octet-stream";
      response.shared = pattern;
      response.shared_length = std::min<std::size_t>(std::stoull(request.path.substr(7)), pattern->size());
      return response;
    }
    response = file_response(pages, request.path);
    // A cross-origin isolated page gets a fine-grained performance.now().
    response.headers.emplace_back("Cross-Origin-Opener-Policy", "same-origin");
    response.headers.emplace_back("Cross-Origin-Embedder-Policy", "require-corp");
    if (request.query.find("transport=channel") != std::string::npos) {
      // Blocks the bridge scheme for this page, so the bridge uses the message channel.
      response.headers.emplace_back("Content-Security-Policy", "connect-src 'self'");
    }
    return response;
  });

  const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/bridge.html";
  const ChildOptions child{.environment = {{"HOME", (work / "home").string()},
                                           {"XDG_DATA_HOME", (work / "home/.local/share").string()},
                                           {"XDG_CACHE_HOME", (work / "home/.cache").string()}},
                           .stdout_path = (work / "child.out").string(),
                           .stderr_path = (work / "child.err").string()};
  // Runs one program until its page has reported `last` (or failed) and keeps its reports.
  Samples samples;
  int round = 0;
  const auto run_page = [&](const std::vector<std::string>& command, const std::string& last) {
    {
      std::lock_guard lock(mutex);
      reports.clear();
    }
    const pid_t pid = start_child(command, child);
    bool complete = false;
    std::unique_lock lock(mutex);
    complete = reported.wait_for(lock, std::chrono::minutes(10), [&] {
      if (reports.count(last)) return true;
      for (const auto& [name, body] : reports) {
        if (body.contains("failed")) return true;
      }
      return false;
    });
    lock.unlock();
    stop_child(pid);
    lock.lock();
    for (const auto& [name, body] : reports) {
      if (body.contains("failed")) {
        report_row(name + " page failed", body["failed"].get<std::string>(), "", NAN, "", false);
        return false;
      }
      if (!right_transport(name, body)) return false;
      samples.add(name, body);
      // Each page's own p50, so that the spread between rounds shows beside the pooled rows.
      if (body.contains("small")) {
        for (const auto& [measure, times] : body.at("small").at("sequential").items()) {
          std::fprintf(stderr, "round %d, %s page: %s sequential p50 %.3f ms\n", round + 1, name.c_str(),
                       measure.c_str(),
                       percentile(times.get<std::vector<double>>(), 0.5, body.value("clockStep", 0.0)));
        }
      }
    }
    if (!complete)
      report_row(command[0] + ": no report from the page (see " + child.stderr_path + ")", "-", "", NAN, "", false);
    return complete;
  };
  // The bridge's page scripts as the host renders them, for the floor program to run as well.
  const std::string page_scripts = (work / "page_scripts.js").string();
  if (wait_child(start_child({probe, "--page-scripts", page_scripts}, child), std::chrono::seconds(30)) != 0) {
    report_row("probe --page-scripts failed (see " + child.stderr_path + ")", "-", "", NAN, "", false);
    return 1;
  }
  // Each page in a fresh process: a page that followed another's large replies in the same
  // process would start where those left the memory. Each small measure is timed alone, first on
  // its page, as the bridge's is, and before any large reply of the round; the order of the
  // programs turns round every other round, so that neither always runs first.
  for (round = 0; round < rounds; ++round) {
    const auto in_order = [&](std::vector<std::pair<std::vector<std::string>, std::string>> order) {
      if (round % 2 == 1) std::reverse(order.begin(), order.end());
      for (const auto& [command, name] : order) {
        if (!run_page(command, name)) return false;
      }
      return true;
    };
    for (const std::string transport : {"scheme", "channel"}) {
      if (!runs("small")) break;
      const std::string query = transport == "scheme" ? "" : "&transport=channel";
      const std::string floor_name = transport == "scheme" ? "floor" : "floor-channel";
      if (!in_order(
              {{{floor_program, base + "?mode=floor" + query, page_scripts}, floor_name},
               {{floor_program, base + "?mode=floor&measure=scripted" + query, page_scripts}, floor_name + "-scripted"},
               {{probe, base + "?mode=bridge" + query}, transport}})) {
        return 1;
      }
    }
    if (runs("events") && !in_order({{{floor_program, base + "?mode=floor&part=events", page_scripts}, "floor-events"},
                                     {{probe, base + "?part=events"}, "scheme-events"}})) {
      return 1;
    }
    if (runs("large") && !in_order({{{floor_program, base + "?mode=floor&part=large", page_scripts}, "floor-large"},
                                    {{probe, base + "?part=large"}, "scheme-large"}})) {
      return 1;
    }
  }

  // Every sample, so that a run's rows can be read again another way.
  std::ofstream(work / "samples.json") << samples.all().dump();
  if (samples.has("scheme")) report_small(samples);
  report_events(samples);
  if (samples.has("floor-large")) report_large(samples);
  report_bare_fetch(samples);
  report_row("page clock step", fixed(samples.clock_step() * 1000, 1) + " us", "", NAN, "", std::nullopt);
  return 0;
}
