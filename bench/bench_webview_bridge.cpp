// SPDX-License-Identifier: MIT
// Bridge round trips in the real WebKitGTK web view against bare fetch() calls from the same
// page to a loopback HTTP server, measured in the same run: sequential latency (p50, p99), a
// burst of 1,000 concurrent calls, over the bridge scheme and over the message channel, and
// 1/16/64 MB raw replies against fetching as many bytes.
//
// Usage: bench_webview_bridge <webview_bridge_probe> <pages dir> <work dir>   (needs $DISPLAY)
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/child_process.hpp"
#include "support/loopback_http_server.hpp"
#include "support/report_row.hpp"

namespace {

using namespace quillbox::bench;
namespace fs = std::filesystem;

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

std::vector<double> numbers(const nlohmann::json& array) { return array.get<std::vector<double>>(); }

std::string ms(double value) { return fixed(value, 3) + " ms"; }

// Lower is better: value / baseline must stay at or under `limit`.
void latency_row(const std::string& measure, double value, double baseline, double limit) {
  const double ratio = value / baseline;
  report_row(measure, ms(value), ms(baseline), ratio, "<= " + fixed(limit, 1) + "x", ratio <= limit);
}

void report_transport(const std::string& name, const nlohmann::json& results) {
  if (results.contains("failed")) {
    report_row("bridge " + name + ": page failed", results["failed"].get<std::string>(), "", NAN, "", false);
    return;
  }
  // The page counts the bridge's scheme requests: none may fail on the scheme page, and on the
  // channel page only the first one (which moves the bridge to the message channel) may be tried.
  const auto calls = results["scheme"]["calls"].get<long>();
  const auto failures = results["scheme"]["failures"].get<long>();
  const bool right_transport = name == "scheme" ? failures == 0 && calls > 0 : calls <= 1;
  if (!right_transport) {
    report_row("bridge " + name + ": transport", std::to_string(calls) + " scheme requests, " + std::to_string(failures) + " failed",
               "", NAN, "", false);
    return;
  }
  const auto bridge = numbers(results["sequential"]["bridge"]);
  const auto fetch = numbers(results["sequential"]["fetch"]);
  latency_row("bridge " + name + " small p50", percentile(bridge, 0.5), percentile(fetch, 0.5), 1.5);
  latency_row("bridge " + name + " small p99", percentile(bridge, 0.99), percentile(fetch, 0.99), 2.5);
  latency_row("bridge " + name + " burst 1000", percentile(numbers(results["burst"]["bridge"]), 0.5),
              percentile(numbers(results["burst"]["fetch"]), 0.5), 1.5);
  for (const auto& [size_text, entry] : results["large"].items()) {
    const double size = std::stod(size_text);
    const double bridge_mbs = size / 1e6 / (percentile(numbers(entry["bridge"]), 0.5) / 1000);
    const double fetch_mbs = size / 1e6 / (percentile(numbers(entry["fetch"]), 0.5) / 1000);
    const double ratio = bridge_mbs / fetch_mbs;
    report_row("bridge " + name + " raw reply " + std::to_string(static_cast<long>(size) >> 20) + " MiB",
               fixed(bridge_mbs, 1) + " MB/s", fixed(fetch_mbs, 1) + " MB/s", ratio, ">= 0.50x", ratio >= 0.5);
  }
  if (!results.value("isolated", false)) {
    report_row("bridge " + name + " timer", "1 ms resolution", "", NAN, "", std::nullopt);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <probe> <pages dir> <work dir>\n", argv[0]);
    return 2;
  }
  const std::string probe = argv[1];
  const fs::path pages = argv[2];
  const fs::path work = argv[3];
  fs::remove_all(work);
  fs::create_directories(work / "home");

  std::mutex mutex;
  std::condition_variable reported;
  std::map<std::string, nlohmann::json> reports;
  auto pattern = std::make_shared<std::string>(64u << 20, '\0');
  for (std::size_t i = 0; i < pattern->size(); ++i) (*pattern)[i] = static_cast<char>(i % 251);

  LoopbackHttpServer server(0, [&](const HttpRequest& request) {
    HttpResponse response;
    if (request.method == "POST" && request.path == "/echo") {
      const auto body = nlohmann::json::parse(request.body, nullptr, false);
      const std::string name = body.is_object() && body.contains("name") && body["name"].is_string() ? body["name"].get<std::string>() : "?";
      response.content_type = "application/json";
      response.body = nlohmann::json("Hello, " + name + "! You've been greeted from C++!").dump();
      return response;
    }
    if (request.method == "POST" && request.path.rfind("/report/", 0) == 0) {
      std::lock_guard lock(mutex);
      reports[request.path.substr(8)] = nlohmann::json::parse(request.body, nullptr, false);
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

  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/bridge.html";
  const pid_t app = start_child({probe, url}, {.environment = {{"HOME", (work / "home").string()},
                                                               {"XDG_DATA_HOME", (work / "home/.local/share").string()},
                                                               {"XDG_CACHE_HOME", (work / "home/.cache").string()}},
                                               .stdout_path = (work / "probe.out").string(),
                                               .stderr_path = (work / "probe.err").string()});
  bool complete = false;
  {
    std::unique_lock lock(mutex);
    complete = reported.wait_for(lock, std::chrono::minutes(10), [&] {
      return reports.count("channel") || (reports.count("scheme") && reports["scheme"].contains("failed"));
    });
  }
  stop_child(app);
  if (!complete) {
    report_row("bridge benchmark", "no report from the page (see " + (work / "probe.err").string() + ")", "", NAN, "", false);
    return 1;
  }
  std::lock_guard lock(mutex);
  report_transport("scheme", reports["scheme"]);
  if (reports.count("channel")) report_transport("channel", reports["channel"]);
  return 0;
}
