// SPDX-License-Identifier: MIT
// What the host sends belongs to the document that asked, on the Win32 web view host and the
// stand-in runtime: the application's page posts a request on the message channel, the runtime
// then reports a new main-frame document, and only after that does the answer come (a reply, a
// channel message, a listen that waited on the task pool). Nothing of it may be evaluated in the
// new document; without the new document every row's script is evaluated, as before.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/channel/reply_channel.hpp"
#include "bridge/command/command_invocation.hpp"
#include "bridge/command/function_sink.hpp"
#include "bridge/command/message_handler.hpp"
#include "bridge/event/event_service.hpp"
#include "fake_webview2_runtime.hpp"
#include "stand_in_runtime_test.hpp"
#include "host/event_loop.hpp"
#include "host/web_view_host.hpp"
#include "host/window_host.hpp"
#include "host/window_system.hpp"
#include "win32/webview2/runtime_presence.hpp"

namespace quillbox::host {
namespace {

// The bridge's view of the one web view under test.
class HostPort final : public bridge::WebViewPort {
 public:
  explicit HostPort(WebViewHost* view) : m_view(view) {}
  result<void> eval_script(std::string_view, bridge::DocumentId document, std::string script) override {
    return m_view->eval_script(document, std::move(script));
  }
  bridge::DocumentId document(std::string_view) const override {
    return m_view->exists() ? m_view->document() : bridge::any_document;
  }
  bool exists(std::string_view) const override { return m_view->exists(); }
  std::optional<std::string> window_label(std::string_view) const override { return "main"; }
  std::optional<std::string> current_url(std::string_view) const override { return m_view->current_url(); }

 private:
  WebViewHost* m_view;
};

class DocumentIdentityOnFakeRuntime : public test::StandInRuntimeTest {
 protected:
  DocumentIdentityOnFakeRuntime() : StandInRuntimeTest(L"doc", "Quillbox document identity test") {}

  // Scripts handed to the runtime since `mark` that contain `needle`.
  std::size_t scripts_since(std::size_t mark, std::wstring_view needle) const {
    std::size_t count = 0;
    const auto& log = record().log;
    for (std::size_t i = mark; i < log.size(); ++i) {
      if (log[i].starts_with(L"ExecuteScript(") && log[i].find(needle) != std::wstring::npos) ++count;
    }
    return count;
  }
};

TEST_F(DocumentIdentityOnFakeRuntime, WhatComesAfterANewDocumentIsDroppedAndBeforeItIsDelivered) {
  // A request of the application's document that is answered later, by `answer`, which returns
  // the text that the answer's script carries.
  struct Later {
    bridge::WebViewRef webview;
    bridge::CommandResponder responder;
  };
  struct Row {
    const char* name;
    std::function<std::wstring(Later&, const std::shared_ptr<bridge::EventService>&,
                               std::vector<std::function<void()>>& pool)>
        answer;
  };
  const std::vector<Row> rows = {
      {"a reply",
       [](Later& later, const auto&, auto&) {
         later.responder.respond(bridge::CommandResponse::json_text("\"app-reply\""));
         return std::wstring(L"app-reply");
       }},
      {"channel messages",
       [](Later& later, const auto&, auto&) {
         {
           bridge::ReplyChannel channel(bridge::ReplyChannel::Kind::ordered, 7001, later.webview, nullptr);
           for (int i = 0; i < 7; ++i) (void)channel.send_json("\"progress\"");
         }
         return std::wstring(L"runCallback(7001");
       }},
      {"a listen that waited on the task pool",
       [](Later& later, const std::shared_ptr<bridge::EventService>& events, auto& pool) {
         bridge::CommandInvocation invocation(bridge::CommandInvocation::Parts{
             .webview = later.webview,
             .command = "listen",
             .service = "event",
             .payload =
                 nlohmann::json{{"event", "shell://close-requested"}, {"target", {{"kind", "Any"}}}, {"handler", 7002}},
             .headers = {},
             .responder = later.responder,
             .grants = std::nullopt,
             .access = nullptr,
             .channel_queue = nullptr});
         EXPECT_TRUE(events->handle(invocation));
         for (auto& task : std::exchange(pool, {})) task();
         // Then the window's close request, as the host emits it.
         (void)events->emit_to(bridge::EmitTarget::any_label("main"), "shell://close-requested", nullptr);
         return std::wstring(L"__internal_unstable_listeners_object_id__");
       }},
  };

  for (const Row& row : rows) {
    for (const bool replaced : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (replaced ? ", after a new document" : ", in the same document"));
      std::optional<Later> later;
      auto handler = std::make_shared<std::optional<bridge::BridgeMessageHandler>>();
      WebViewOptions options;
      options.label = "main";
      options.url = "https://app.example/start";
      options.data_directory = m_root / L"profile" / L"com.example.app";
      options.schemes.push_back({"ipc", [](base::SchemeRequest, base::SchemeResponder) {}, nullptr});
      options.message_handler = [handler](std::string_view page_url, std::string_view text) {
        if (*handler) (**handler)(page_url, text);
      };
      std::vector<std::function<void()>> pool;
      std::shared_ptr<bridge::EventService> events;
      options.document_ended = [&events] {
        if (events) events->registry().clear("main");
      };
      auto view = WebViewHost::create(m_loop, *m_window, std::move(options));
      ASSERT_TRUE(view) << view.error().text;
      // The runtime is loaded once the first web view exists.
      const auto post = raise<FakeRuntimePostMessageFunction>("fake_runtime_post_message");
      const auto loading = raise<FakeRuntimeContentLoadingFunction>("fake_runtime_content_loading");
      ASSERT_TRUE(post && loading);
      auto port = std::make_shared<HostPort>(view->get());
      events = std::make_shared<bridge::EventService>(
          port, [&pool](std::function<void()> task) { pool.push_back(std::move(task)); });
      handler->emplace(bridge::WebViewRef(port, "main"),
                       bridge::function_sink([&later](const bridge::WebViewRef& webview, bridge::CommandRequest,
                                                      bridge::CommandResponder responder) {
                         later = Later{webview, std::move(responder)};
                       }),
                       nullptr);

      ASSERT_EQ(loading(), S_OK);  // the application's document
      ASSERT_EQ(post(L"https://app.example/start",
                     L"{\"cmd\":\"probe\",\"callback\":7003,\"error\":7004,\"payload\":{},"
                     L"\"__BRIDGE_INVOKE_KEY__\":\"key\"}"),
                S_OK);
      ASSERT_TRUE(later) << "the message reached no handler";
      if (replaced) {
        ASSERT_EQ(loading(), S_OK);  // a foreign document replaced it
      }
      const std::size_t mark = record().log.size();
      const std::wstring sign = row.answer(*later, events, pool);
      // All of it ran on this thread, the UI thread: the scripts went out (or not) at once.
      if (replaced) {
        EXPECT_EQ(scripts_since(mark, sign), 0u) << "delivered into the document that replaced the asking one";
        EXPECT_EQ(scripts_since(mark, L"runCallback(7003"), 0u);
        EXPECT_EQ(scripts_since(mark, L"runCallback(7004"), 0u);
        EXPECT_TRUE(events->registry().listeners("main", "shell://close-requested").empty());
      } else {
        EXPECT_GT(scripts_since(mark, sign), 0u) << "the asking document got nothing";
      }
      view->reset();
    }
  }
}

}  // namespace
}  // namespace quillbox::host
