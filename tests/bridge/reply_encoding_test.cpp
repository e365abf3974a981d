// SPDX-License-Identifier: MIT
// Replies that carry bytes which are not UTF-8 (a file name, a server's header) cannot be written
// as JSON: on both transports the page's error callback receives the writer's text instead, so
// no call is left waiting and no bytes are silently replaced.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge/scripts/callback_script.hpp"
#include "bridge/command/command_invocation.hpp"
#include "bridge/command/message_handler.hpp"
#include "bridge/command/scheme_handler.hpp"
#include "dispatch_harness.hpp"

namespace quillbox::bridge {
namespace {

using nlohmann::json;
using testing::Harness;

const std::string bad_name = "/home/ada/report-\xff.pdf";

// The writer's text for `text` in a JSON string.
std::string writer_text(const std::string& text) {
  try {
    (void)json(text).dump();
  } catch (const json::exception& e) {
    return e.what();
  }
  return "";
}

// Answers "stat" with the name in an object, "open" with a failure that quotes it, "text" with
// an already written JSON text that holds it, and "good" with a name that is UTF-8.
class FileService final : public Service {
 public:
  std::string_view name() const override { return "files"; }
  bool handle(CommandInvocation& invocation) override {
    if (invocation.command() == "stat") {
      invocation.resolve(json{{"path", bad_name}, {"header", "X-Name: \xff\xfe"}});
    } else if (invocation.command() == "open") {
      invocation.reject("cannot open " + bad_name);
    } else if (invocation.command() == "text") {
      invocation.respond(CommandResponse::json_text("[\"" + bad_name + "\"]"));
    } else if (invocation.command() == "good") {
      invocation.resolve(json{{"path", "/home/ada/r\xC3\xA9sum\xC3\xA9 \xEF\xBF\xBD.pdf"}});
    } else {
      return false;
    }
    return true;
  }
};

ResolvedGrant file_grant() {
  ResolvedGrant grant;
  grant.allowed["plugin:files|stat"] = {testing::local_grant({"main"})};
  grant.allowed["plugin:files|open"] = {testing::local_grant({"main"})};
  grant.allowed["plugin:files|text"] = {testing::local_grant({"main"})};
  grant.allowed["plugin:files|good"] = {testing::local_grant({"main"})};
  return grant;
}

struct EncodingCase {
  std::string command;
  std::string bridge_response;
  std::string body;
};

// The texts name the byte: index 18 of the name, and of the strings around it.
const EncodingCase encoding_cases[] = {
    {"stat", "error", json(writer_text("X-Name: \xff\xfe")).dump()},
    {"open", "error", json(writer_text("cannot open " + bad_name)).dump()},
    {"text", "error", json(writer_text("[\"" + bad_name + "\"]")).dump()},
    {"good", "ok", "{\"path\":\"/home/ada/r\xC3\xA9sum\xC3\xA9 \xEF\xBF\xBD.pdf\"}"},
};

TEST(ReplyEncoding, SchemeRepliesWithInvalidUtf8GoToTheErrorCallback) {
  Harness harness(file_grant());
  harness.services->add(std::make_shared<FileService>());
  const WebViewRef webview(harness.views, "main");
  BridgeSchemeHandler handler(webview, harness.dispatcher);
  for (const EncodingCase& c : encoding_cases) {
    SCOPED_TRACE(c.command);
    base::SchemeRequest request;
    request.method = "POST";
    request.url = "ipc://localhost/plugin%3Afiles%7C" + c.command;
    request.headers = {{"Content-Type", "application/json"},
                       {"Bridge-Invoke-Key", std::string(testing::test_key)},
                       {"Origin", std::string(testing::app_url)},
                       {"Bridge-Callback", "1"},
                       {"Bridge-Error", "2"}};
    std::vector<base::SchemeResponse> responses;
    handler(request, [&](base::SchemeResponse response) { responses.push_back(std::move(response)); });
    ASSERT_EQ(responses.size(), 1U);
    EXPECT_EQ(responses[0].status, 200);
    EXPECT_EQ(responses[0].headers.combined("Bridge-Response"), c.bridge_response);
    EXPECT_EQ(std::string(responses[0].body.begin(), responses[0].body.end()), c.body);
    if (c.bridge_response == "error") {
      EXPECT_NE(c.body.find("invalid UTF-8 byte"), std::string::npos) << c.body;
    }
  }
}

TEST(ReplyEncoding, MessageRepliesWithInvalidUtf8GoToTheErrorCallback) {
  Harness harness(file_grant());
  harness.services->add(std::make_shared<FileService>());
  BridgeMessageHandler handler(WebViewRef(harness.views, "main"), harness.dispatcher,
                               std::make_shared<ChannelDataQueue>());
  for (const EncodingCase& c : encoding_cases) {
    SCOPED_TRACE(c.command);
    const json message{{"cmd", "plugin:files|" + c.command},
                       {"callback", 11},
                       {"error", 22},
                       {"payload", json::object()},
                       {"options", {{"customProtocolIpcBlocked", true}}},
                       {"__BRIDGE_INVOKE_KEY__", std::string(testing::test_key)}};
    const std::size_t before = harness.views->scripts().size();
    handler(std::string(testing::app_url) + "/", message.dump());
    const auto scripts = harness.views->scripts();
    ASSERT_EQ(scripts.size(), before + 1);
    EXPECT_EQ(scripts.back(), callback_script(c.bridge_response == "ok" ? 11 : 22, c.body));
    if (c.bridge_response == "error") {
      EXPECT_NE(c.body.find("invalid UTF-8 byte"), std::string::npos) << c.body;
    }
  }
}

}  // namespace
}  // namespace quillbox::bridge
