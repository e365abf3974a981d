// SPDX-License-Identifier: MIT
#include "bridge/scripts/script_bundle.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bridge/command/function_sink.hpp"
#include "bridge/channel/reply_channel.hpp"
#include "bridge/command/message_handler.hpp"
#include "bridge/event/page_listener_registry.hpp"
#include "bridge/scripts/script_template.hpp"
#include "embedded/bootstrap_js.hpp"
#include "embedded/core_js.hpp"
#include "embedded/listen_js.hpp"
#include "fake_webview.hpp"

namespace quillbox::bridge {
namespace {

// These tests build the page scripts and check them first as text: their order, the filled-in
// templates, and where the invoke key may appear. Where node is available, the last test writes
// rendered scripts, deliveries and expected payloads to files and has a JavaScript test run them.
// That run covers what text checks cannot, such as how a payload behaves once it is pasted into a
// script. The files must be complete on disk before node starts, so each stream is closed before
// the command is run.
TEST(ScriptBundle, OrderAndRendering) {
  const ScriptBundleOptions options{.invoke_key = "KEY-0123456789abcdef",
                                    .window_label = "main",
                                    .webview_label = "view",
                                    .freeze_prototype = true,
                                    .use_https_scheme = false,
                                    .service_scripts = {"/* one */", "/* two */"},
                                    .form = platform_form};
  const auto scripts = ScriptBundle::build(options);
  // Four scripts come from the bundle itself, at indexes 0 to 3, and the two service scripts
  // follow in the order given.
  ASSERT_EQ(scripts.size(), 6U);
  // Each script ends at once in a document that is not a page of the network or of the
  // program's own scheme (the host's status screen).
  const std::string check = ScriptBundle::stand_down_check();
  for (const auto& script : scripts) EXPECT_TRUE(script.source.starts_with(check));
  EXPECT_NE(check.find("'http:', 'https:', 'frontend:'"), std::string::npos) << check;
  EXPECT_EQ(scripts[0].source, check + ScriptBundle::bootstrap());
  EXPECT_NE(scripts[1].source.find("let invokeKey = \"KEY-0123456789abcdef\";"), std::string::npos);
  // A placeholder left in a script would mean that a template was rendered without one of its
  // values.
  for (const auto& script : scripts) EXPECT_EQ(script.source.find("__TEMPLATE_"), std::string::npos) << script.source;
  EXPECT_NE(scripts[2].source.find("currentWebview: { label: \"view\" }"), std::string::npos);
  const std::string& bundle = scripts[3].source;
  // Positions in the text are also the order of execution, so the prototype is frozen before the
  // other parts of the bundle run.
  const auto freeze = bundle.find("Object.freeze(Object.prototype);");
  const auto pattern = bundle.find("__BRIDGE_PATTERN__");
  const auto ipc = bundle.find("'ipc'");
  const auto core = bundle.find("function convertFileSrc");
  const auto event = bundle.find("__internal_unstable_listeners_function_id__");
  EXPECT_TRUE(freeze < pattern && pattern < ipc && ipc < core && core < event);
  EXPECT_EQ(bundle.find("__TEMPLATE_"), std::string::npos);
  // Only the bundle's own four scripts are checked here, not the service scripts.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(scripts[static_cast<std::size_t>(i)].main_frame_only);
  EXPECT_EQ(scripts[4].source, check + "/* one */");
  EXPECT_EQ(scripts[5].source, check + "/* two */");
  EXPECT_EQ(ScriptBundle::main_bundle(false, false).find("Object.freeze(Object.prototype)"), std::string::npos);
  // The key is nowhere but in the invoke script.
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    if (i != 1) {
      EXPECT_EQ(scripts[i].source.find("KEY-0123456789abcdef"), std::string::npos);
    }
  }
}

// A missing value throws instead of leaving the placeholder in the script, and a name used twice
// is replaced in both places. js_string writes a double-quoted literal, so the single quote stays
// as it is while double quotes and the newline are escaped.
TEST(ScriptBundle, TemplatesRejectMissingValues) {
  EXPECT_THROW(render_template("a __TEMPLATE_x__ b", {}), std::logic_error);
  EXPECT_EQ(render_template("a __TEMPLATE_x__ b __TEMPLATE_x__", {{"x", "1"}}), "a 1 b 1");
  EXPECT_EQ(js_string("it's \"q\"\n"), "\"it's \\\"q\\\"\\n\"");
}

#ifdef QUILLBOX_NODE
// Runs the rendered scripts under node with a page-like global (see page_scripts_test.js).
TEST(ScriptBundle, PageSideBehaviourUnderNode) {
  const std::string key = "abcdefghij0123456789";
  const auto dir = std::filesystem::path(QUILLBOX_BINARY_DIR) / "tests" / "bridge" / "page_scripts";
  // An existing directory is no error, and opening the streams truncates old files, so the test
  // can be repeated in the same build tree.
  std::filesystem::create_directories(dir);
  {
    std::ofstream out(dir / "bundle.js");
    for (const auto& script : ScriptBundle::build({.invoke_key = key,
                              .window_label = "main",
                              .webview_label = "main",
                              .freeze_prototype = false,
                              .use_https_scheme = false,
                              .service_scripts = {ScriptBundle::event_internals()},
                              .form = platform_form})) {
      // The separator ends a script that lacks a final semicolon or closes with a line comment.
      // Without it, a following script that starts with a parenthesis could be read as a call on
      // the one before.
      out << script.source << "\n;\n";
    }
  }
  {
    std::ofstream out(dir / "hostkey.js");
    // With key_from_host set, the key is handed over by a separate script, written to
    // hostkey.js.deliver below with the same key.
    for (const auto& script : ScriptBundle::build({.invoke_key = key,
                              .window_label = "main",
                              .webview_label = "main",
                              .service_scripts = {},
                              .key_from_host = true})) {
      out << script.source << "\n;\n";
    }
  }
  {
    std::ofstream out(dir / "hostkey.js.deliver");
    out << ScriptBundle::invoke_key_delivery(key);
  }
  {
    std::ofstream out(dir / "bundle.js.listen");
    // Values are pasted in as code, so the strings bring their own JSON quotes, while HANDLER goes
    // in as a bare word.
    out << render_template(embedded::listen_js, {{"event", "\"app:ready/1\""},
                                                 {"listener_id", "\"0\""},
                                                 {"target", "{\"kind\":\"Any\"}"},
                                                 {"handler_id", "HANDLER"}});
  }
  {
    std::ofstream out(dir / "bundle.js.deliver");
    out << event_delivery_script("app:ready/1", "{\"n\":1}", {0, 5});
  }
  {
    // Ids in runs and alone, with one that the page never registered.
    std::ofstream out(dir / "bundle.js.deliver-runs");
    // The ids are not sorted: 0 to 3 form a run although 3 comes first, and 9 stands alone.
    out << event_delivery_script("runs", "{\"n\":2}", {3, 9, 0, 1, 2});
  }
  {
    // Every path that pastes a JSON text into a script, each fed texts with a "__proto__" member:
    // a reply on the message channel (value and failure), plain and ordered channel messages and
    // an event. The page checks that the member arrived as a member.
    const std::vector<std::string> payloads = {
        R"({"__proto__":{"isAdmin":true},"n":1})",
        R"([{"a":{"__proto__":{"isAdmin":true}}}])",
        R"({"\u005f_proto__":{"isAdmin":true}})",
        R"({ "__proto__" : {"isAdmin":true}, "s":"__proto__" })",
    };
    nlohmann::json cases = nlohmann::json::array();
    // The id names the callback that the script should reach, and the kind tells the page test how
    // the payload arrives there. The expected payload is stored as JSON text, not as a parsed
    // value.
    const auto add = [&](std::string name, std::uint32_t id, std::string kind, std::string script,
                         const std::string& payload) {
      cases.push_back({{"name", std::move(name)},
                       {"id", id},
                       {"kind", std::move(kind)},
                       {"script", std::move(script)},
                       {"expected", payload}});
    };
    for (std::size_t i = 0; i < payloads.size(); ++i) {
      const std::string& payload = payloads[i];
      const std::string tag = " " + std::to_string(i);
      auto [views, webview] = testing::main_webview();
      const auto queue = std::make_shared<ChannelDataQueue>();
      for (const bool failure : {false, true}) {
        BridgeMessageHandler handler(
            webview, function_sink([&](const WebViewRef&, CommandRequest, CommandResponder responder) {
              // A failure takes a parsed value, which is written out again, while a success takes
              // the JSON text directly, so the two replies reach the script by different routes.
              responder.respond(failure ? CommandResponse::failure(nlohmann::json::parse(payload))
                                        : CommandResponse::json_text(payload));
            }),
            queue);
        const nlohmann::json message{{"cmd", "x"},
                                     {"callback", 11},
                                     {"error", 22},
                                     {"options", {{"customProtocolIpcBlocked", true}}},
                                     {"__BRIDGE_INVOKE_KEY__", key}};
        handler("https://app.example.com/", message.dump());
        // The sink answers during the handler call, so the newest script in the view is already
        // this reply. A failure has to go to id 22 and a success to 11.
        add(failure ? "message failure" + tag : "message reply" + tag, failure ? 22 : 11, "value",
            views->scripts().back(), payload);
      }
      {
        ReplyChannel plain(ReplyChannel::Kind::plain, 33, webview, queue);
        ASSERT_TRUE(plain.send_json(payload));
        add("plain channel" + tag, 33, "value", views->scripts().back(), payload);
      }
      {
        ReplyChannel ordered(ReplyChannel::Kind::ordered, 44, webview, queue);
        ASSERT_TRUE(ordered.send_json(payload));
        add("ordered channel" + tag, 44, "message", views->scripts().back(), payload);
      }
      PageListenerRegistry registry;
      registry.add("main", "app:ready/1", 0, EmitTarget{});
      registry.deliver("app:ready/1", nlohmann::json::parse(payload).dump(), std::nullopt,
                       [&](const std::string&, DocumentId, std::string script) {
                         add("event" + tag, 0, "event", std::move(script), payload);
                       });
    }
    // The temporary stream closes at the end of this statement, which flushes the file.
    std::ofstream(dir / "bundle.js.proto") << cases.dump();
  }
  {
    // Without the ipc script, so `invoke` has to wait for it.
    std::ofstream out(dir / "queue.js");
    out << ScriptBundle::bootstrap() << "\n;\n"
        << ScriptBundle::invoke_script(key) << "\n;\n"
        << render_template(embedded::core_js, {{"scheme_as_subdomain", "false"}, {"web_scheme", "\"http\""}});
  }
  // Only bundle.js, queue.js and the key are named on the command line, so the other files written
  // above must keep their names and their place beside these.
  const std::string command = std::string(QUILLBOX_NODE) + " " + QUILLBOX_SOURCE_DIR +
                              "/tests/bridge/page_scripts_test.js " + (dir / "bundle.js").string() + " " +
                              (dir / "queue.js").string() + " " + key;
  // An exit status of zero means that the page checks passed. On failure the command is printed so
  // that it can be run by hand.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}
#endif

}  // namespace
}  // namespace quillbox::bridge
