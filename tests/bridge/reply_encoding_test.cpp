// SPDX-License-Identifier: MIT
// Replies that carry bytes which are not UTF-8 (a file name, a server's header) still reach the
// page, on both transports, with the bad bytes replaced.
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

// Sends commands through the harness's dispatcher on both transports and checks that replies
// holding invalid UTF-8 arrive with U+FFFD in place of the bad bytes. FileService answers one
// command with a value and the other with a failure, and one table gives the expected bodies for
// both tests. The scheme test reads them from the response body, the message test from the
// callback script.
const std::string bad_name = "/home/ada/report-\xff.pdf";
// The single byte FF becomes the three-byte UTF-8 form of U+FFFD.
const std::string replaced_name = "/home/ada/report-\xEF\xBF\xBD.pdf";

// Answers "stat" with the name in an object and "open" with a failure that quotes it.
class FileService final : public Service {
 public:
  std::string_view name() const override { return "files"; }
  bool handle(CommandInvocation& invocation) override {
    if (invocation.command() == "stat") {
      invocation.resolve(json{{"path", bad_name}, {"header", "X-Name: \xff\xfe"}});
    } else if (invocation.command() == "open") {
      // A rejection still counts as handled, so handle returns true; false is for unknown
      // commands.
      invocation.reject("cannot open " + bad_name);
    } else {
      return false;
    }
    return true;
  }
};

ResolvedGrant file_grant() {
  ResolvedGrant grant;
  // Grants use the full name with its plugin prefix, while the service compares the bare command.
  grant.allowed["plugin:files|stat"] = {testing::local_grant({"main"})};
  grant.allowed["plugin:files|open"] = {testing::local_grant({"main"})};
  return grant;
}

struct EncodingCase {
  std::string command;
  std::string bridge_response;
  std::string body;
};

// The nlohmann json type sorts object keys, so header comes before path although it is given
// second, and each of the two bad bytes gets its own replacement. The rows read replaced_name,
// which must stay defined above: globals in a file are initialised in order.
const EncodingCase encoding_cases[] = {
    {"stat", "ok", R"({"header":"X-Name: )" "\xEF\xBF\xBD\xEF\xBF\xBD" R"(","path":")" + replaced_name + "\"}"},
    {"open", "error", "\"cannot open " + replaced_name + "\""},
};

TEST(ReplyEncoding, SchemeRepliesWithInvalidUtf8ReachThePage) {
  Harness harness(file_grant());
  harness.services->add(std::make_shared<FileService>());
  const WebViewRef webview(harness.views, "main");
  BridgeSchemeHandler handler(webview, [&](const WebViewRef& view, CommandRequest request, CommandResponder responder) {
    harness.dispatcher->dispatch_command(view, std::move(request), std::move(responder));
  });
  for (const EncodingCase& c : encoding_cases) {
    SCOPED_TRACE(c.command);
    base::SchemeRequest request;
    request.method = "POST";
    // %3A and %7C are the encoded colon and bar, so the first command reads plugin:files|stat.
    request.url = "ipc://localhost/plugin%3Afiles%7C" + c.command;
    request.headers = {{"Content-Type", "application/json"},
                       {"Bridge-Invoke-Key", std::string(testing::test_key)},
                       {"Origin", std::string(testing::app_url)},
                       {"Bridge-Callback", "1"},
                       {"Bridge-Error", "2"}};
    std::vector<base::SchemeResponse> responses;
    handler(request, [&](base::SchemeResponse response) { responses.push_back(std::move(response)); });
    ASSERT_EQ(responses.size(), 1U);
    // A failed command still has status 200; the Bridge-Response header tells ok from error.
    EXPECT_EQ(responses[0].status, 200);
    EXPECT_EQ(responses[0].headers.combined("Bridge-Response"), c.bridge_response);
    EXPECT_EQ(std::string(responses[0].body.begin(), responses[0].body.end()), c.body);
  }
}

TEST(ReplyEncoding, MessageRepliesWithInvalidUtf8ReachThePage) {
  Harness harness(file_grant());
  harness.services->add(std::make_shared<FileService>());
  BridgeMessageHandler handler(
      WebViewRef(harness.views, "main"),
      [&](const WebViewRef& view, CommandRequest request, CommandResponder responder) {
        harness.dispatcher->dispatch_command(view, std::move(request), std::move(responder));
      },
      std::make_shared<ChannelDataQueue>());
  for (const EncodingCase& c : encoding_cases) {
    SCOPED_TRACE(c.command);
    const json message{{"cmd", "plugin:files|" + c.command},
                       {"callback", 11},
                       {"error", 22},
                       {"payload", json::object()},
                       {"options", {{"customProtocolIpcBlocked", true}}},
                       {"__BRIDGE_INVOKE_KEY__", std::string(testing::test_key)}};
    // Both cases share one harness and its scripts add up, so the count is taken before each call.
    const std::size_t before = harness.views->scripts().size();
    handler(std::string(testing::app_url) + "/", message.dump());
    const auto scripts = harness.views->scripts();
    ASSERT_EQ(scripts.size(), before + 1);
    // The response column also picks the id: 11 for the value, 22 for the failure.
    EXPECT_EQ(scripts.back(), callback_script(c.bridge_response == "ok" ? 11 : 22, c.body));
  }
}

}  // namespace
}  // namespace quillbox::bridge
