// SPDX-License-Identifier: MIT
// Host-side cost of one bridge scheme request: parse, origin and key check, access check,
// routing, the greeting command and the HTTP reply.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/greet.hpp"
#include "bridge/command/dispatcher.hpp"
#include "bridge/command/scheme_handler.hpp"

namespace {

using namespace quillbox;
using namespace quillbox::bridge;

class StaticWebView final : public WebViewPort {
 public:
  result<void> eval_script(std::string_view, std::string) override { return {}; }
  bool exists(std::string_view) const override { return true; }
  std::optional<std::string> window_label(std::string_view) const override { return "main"; }
  std::optional<std::string> current_url(std::string_view) const override { return "https://app.example.com/"; }
};

constexpr std::string_view key = "0123456789abcdefghij";

struct Setup {
  std::shared_ptr<StaticWebView> port = std::make_shared<StaticWebView>();
  std::unique_ptr<Dispatcher> dispatcher;
  std::unique_ptr<BridgeSchemeHandler> handler;

  Setup() {
    auto grant = std::make_shared<ResolvedGrant>();
    // A grant of realistic size, so the lookup is not trivially cheap.
    for (int i = 0; i < 98; ++i) {
      grant->allowed["plugin:svc" + std::to_string(i) + "|command"] = {
          CommandGrant{GrantContext{}, {"main"}, {}, std::nullopt}};
    }
    dispatcher = std::make_unique<Dispatcher>(DispatcherOptions{
        .invoke_key = std::string(key),
        .origin_rules = OriginRules{.app_url = *base::Url::parse("https://app.example.com/"), .custom_schemes = {}, .form = platform_form},
        .grant = std::move(grant),
        .has_app_manifest = false,
        .handle_command = app::handle_command,
        .services = nullptr,
        .channel_queue = nullptr,
    });
    handler = std::make_unique<BridgeSchemeHandler>(WebViewRef(port, "main"),
                                                    [d = dispatcher.get()](const WebViewRef& w, CommandRequest r, CommandResponder p) {
                                                      d->dispatch_command(w, std::move(r), std::move(p));
                                                    });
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

void BM_SchemeRequestGreet(benchmark::State& state) {
  Setup setup;
  const base::SchemeRequest request = greet_request();
  std::size_t bytes = 0;
  for (auto _ : state) {
    base::SchemeRequest copy = request;  // the web view hands over a fresh request each time
    setup.handler->operator()(std::move(copy), [&](base::SchemeResponse response) { bytes += response.body.size(); });
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_SchemeRequestGreet);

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
