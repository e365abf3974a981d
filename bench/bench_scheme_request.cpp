// SPDX-License-Identifier: MIT
// Host-side cost of one bridge call, without the engine: for the scheme, the admit check on
// the head, parse, origin and key check, access check, routing, the greeting command and the
// HTTP reply; for the message channel, the same from the posted text to the reply script.
// "allocs" counts the heap allocations of one call: between the calls of a page the UI thread
// sleeps, and each allocation then costs a cold trip through the allocator.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <fstream>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "app/greet.hpp"
#include "bridge/command/function_sink.hpp"
#include "bridge/command/dispatcher.hpp"
#include "bridge/command/message_handler.hpp"
#include "bridge/command/scheme_handler.hpp"

namespace {
std::atomic<std::size_t> allocations{0};
}  // namespace

// Counts every allocation of the program through the replaceable global forms.
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace quillbox;
using namespace quillbox::bridge;

class StaticWebView final : public WebViewPort {
 public:
  result<void> eval_script(std::string_view, DocumentId, std::string script) override {
    evaluated += script.size();
    return {};
  }
  DocumentId document(std::string_view) const override { return 1; }
  bool exists(std::string_view) const override { return true; }
  std::optional<std::string> window_label(std::string_view) const override { return "main"; }
  std::optional<std::string> current_url(std::string_view) const override { return "https://app.example.com/"; }
  std::size_t evaluated = 0;
};

constexpr std::string_view key = "0123456789abcdefghij";

struct Setup {
  std::shared_ptr<StaticWebView> port = std::make_shared<StaticWebView>();
  std::shared_ptr<Dispatcher> dispatcher;
  std::unique_ptr<BridgeSchemeHandler> handler;
  std::unique_ptr<BridgeMessageHandler> message_handler;

  Setup() {
    auto grant = std::make_shared<ResolvedGrant>();
    // A grant of realistic size, so the lookup is not trivially cheap.
    for (int i = 0; i < 98; ++i) {
      grant->allowed["plugin:svc" + std::to_string(i) + "|command"] = {
          CommandGrant{GrantContext{}, {"main"}, {}, std::nullopt}};
    }
    dispatcher = std::make_shared<Dispatcher>(DispatcherOptions{
        .invoke_key = std::string(key),
        .origin_rules =
            OriginRules{
                .app_url = *base::Url::parse("https://app.example.com/"), .custom_schemes = {}, .form = platform_form},
        .grant = std::move(grant),
        .has_app_manifest = false,
        .handle_command = app::handle_command,
        .services = nullptr,
        .channel_queue = nullptr,
    });
    handler = std::make_unique<BridgeSchemeHandler>(WebViewRef(port, "main"), dispatcher);
    message_handler = std::make_unique<BridgeMessageHandler>(WebViewRef(port, "main"), dispatcher, nullptr);
  }
};

base::SchemeRequest greet_request() {
  base::SchemeRequest request;
  request.method = "POST";
  request.url = "ipc://localhost/greet";
  request.headers = {{"Content-Type", "application/json"},
                     {"Bridge-Invoke-Key", std::string(key)},
                     {"Origin", "https://app.example.com"},
                     {"Bridge-Callback", "3735928559"},
                     {"Bridge-Error", "1234567"},
                     {"Accept", "*/*"},
                     {"User-Agent", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15"}};
  const std::string body = R"({"name":"Ada Lovelace"})";
  request.body = Bytes(body.begin(), body.end());
  return request;
}

void report_allocations(benchmark::State& state, std::size_t before) {
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_SchemeRequestGreet(benchmark::State& state) {
  Setup setup;
  const base::SchemeRequest request = greet_request();
  std::size_t bytes = 0;
  std::size_t copies = 0;
  const std::size_t before = allocations.load();
  for (auto _ : state) {
    const std::size_t start = allocations.load();
    base::SchemeRequest copy = request;    // the web view hands over a fresh request each time
    copies += allocations.load() - start;  // not the host's: counted out
    // As the back end does: the head alone decides whether the body is read.
    if (setup.dispatcher->trusts_sender(*copy.headers.find("Origin"), *copy.headers.find("Bridge-Invoke-Key"))) {
      setup.handler->operator()(std::move(copy), [&](base::SchemeResponse response) { bytes += response.body.size(); });
    }
  }
  benchmark::DoNotOptimize(bytes);
  report_allocations(state, before + copies);
}
BENCHMARK(BM_SchemeRequestGreet);

void BM_MessageGreet(benchmark::State& state) {
  Setup setup;
  const std::string text = R"({"cmd":"greet","callback":3735928559,"error":1234567,"payload":{"name":"Ada Lovelace"},)"
                           R"("options":{"customProtocolIpcBlocked":true},"__BRIDGE_INVOKE_KEY__":")" +
                           std::string(key) + R"("})";
  const std::size_t before = allocations.load();
  for (auto _ : state) (*setup.message_handler)("https://app.example.com/pdf/viewer?file=1", text);
  benchmark::DoNotOptimize(setup.port->evaluated);
  report_allocations(state, before);
}
BENCHMARK(BM_MessageGreet);

// The peak resident memory (KiB) from the last reset on; reset() starts a new measure after
// handing freed memory back to the system.
struct PeakMemory {
  static std::size_t field(const char* name) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(name, 0) == 0) return std::strtoull(line.c_str() + std::string(name).size(), nullptr, 10);
    }
    return 0;
  }
  void reset() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    start = field("VmRSS:");
  }
  double growth_mib() const { return static_cast<double>(field("VmHWM:") - start) / 1024.0; }
  std::size_t start = 0;
};

// A 4 MiB Uint8Array on the message channel, written as the page's script writes it (an array
// of numbers), from the posted text to the handler's request. `peak_MiB` is the host's peak
// growth over one such call, the text itself (14 MiB) not counted.
void BM_MessageBytePayload4MiB(benchmark::State& state) {
  auto port = std::make_shared<StaticWebView>();
  std::size_t received = 0;
  BridgeMessageHandler handler(
      WebViewRef(port, "main"),
      function_sink([&](const WebViewRef&, CommandRequest request, CommandResponder responder) {
        if (const auto* bytes = std::get_if<Bytes>(&request.body)) received += bytes->size();
        if (const auto* array = std::get_if<nlohmann::json>(&request.body)) received += array->size();
        responder.respond(CommandResponse::json_text("null"));
      }),
      nullptr);
  std::string text = R"({"cmd":"plugin:files|write","callback":3735928559,"error":1234567,)"
                     R"("options":{"customProtocolIpcBlocked":true},"payload":[)";
  for (std::size_t i = 0; i < (std::size_t{4} << 20); ++i) {
    if (i != 0) text += ',';
    text += std::to_string((i * 7 + (i >> 12)) % 256);
  }
  text += R"(],"__BRIDGE_INVOKE_KEY__":")" + std::string(key) + R"("})";
  PeakMemory peak;
  peak.reset();
  handler("https://app.example.com/", text);
  state.counters["peak_MiB"] = peak.growth_mib();
  for (auto _ : state) handler("https://app.example.com/", text);
  benchmark::DoNotOptimize(received);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (std::int64_t{4} << 20));
}
BENCHMARK(BM_MessageBytePayload4MiB)->Unit(benchmark::kMillisecond);

void BM_SchemeParseOnly(benchmark::State& state) {
  const base::SchemeRequest request = greet_request();
  for (auto _ : state) {
    auto parsed = parse_scheme_request(request);
    benchmark::DoNotOptimize(parsed);
  }
}
BENCHMARK(BM_SchemeParseOnly);

}  // namespace

BENCHMARK_MAIN();
