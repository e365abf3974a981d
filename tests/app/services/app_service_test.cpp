// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "app/services/app_service.hpp"
#include "services_harness.hpp"

namespace quillbox::app::services {
namespace {

using testing::invalid_args;
using testing::ServiceHarness;

// Runs the app service behind the service harness, so that calls pass through the permission check
// and the argument parsing before they reach the service. The fixture registers one service with
// fixed details and keeps a pointer to it. With that pointer a test can raise events and count
// listeners directly, while commands go in through the harness. Scripts sent to the web view are
// recorded by the harness's views.
class AppServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service = std::make_shared<AppService>(AppInfo{.name = "Quillbox",
                                                   .version = "1.0.1",
                                                   .identifier = "com.example.quillbox",
                                                   .bundle_type = std::string("nsis"),
                                                   .shell_version = "1.0.1",
                                                   .supports_multiple_windows = true});
    harness.add(service);
  }
  std::shared_ptr<AppService> service;
  ServiceHarness harness;
};

TEST_F(AppServiceTest, DescribesTheProgram) {
  const std::pair<std::string, nlohmann::json> rows[] = {
      {"name", "Quillbox"},    {"version", "1.0.1"},          {"identifier", "com.example.quillbox"},
      {"bundle_type", "nsis"}, {"quillbox_version", "1.0.1"}, {"supports_multiple_windows", true},
  };
  for (const auto& [command, expected] : rows) {
    SCOPED_TRACE(command);
    const auto reply = harness.call("plugin:app|" + command);
    ASSERT_TRUE(reply.ok) << reply.error();
    EXPECT_EQ(reply.value, expected);
  }
  // Known to the catalogue, but not granted.
  EXPECT_EQ(harness.call("plugin:app|app_hide").error(), "Command plugin:app|app_hide not allowed by ACL");
}

// A missing bundle type is a successful reply holding JSON null, not an error, so the page can
// tell it apart from a refused call.
TEST(AppServiceBundle, NoMarkerAnswersNull) {
  ServiceHarness harness;
  harness.add(std::make_shared<AppService>(AppInfo{.name = "Quillbox",
                                                   .version = "1.0.1",
                                                   .identifier = "id",
                                                   .bundle_type = std::nullopt,
                                                   .shell_version = "1.0.1",
                                                   .supports_multiple_windows = true}));
  const auto reply = harness.call("plugin:app|bundle_type");
  ASSERT_TRUE(reply.ok);
  EXPECT_TRUE(reply.value.is_null());
}

// A listener is registered with a channel string, "__CHANNEL__:7", but removed by the bare number
// 7 together with the event name.
TEST_F(AppServiceTest, ListenersReceiveApplicationEventsUntilRemoved) {
  ASSERT_TRUE(
      harness.call("plugin:app|register_listener", {{"event", "back-button"}, {"handler", "__CHANNEL__:7"}}).ok);
  EXPECT_EQ(service->listener_count("back-button"), 1U);
  // Drops what was recorded so far, so the count of one below belongs to the notification alone.
  harness.views->clear();
  service->notify("back-button", {{"canGoBack", false}});
  ASSERT_EQ(harness.views->evaluated().size(), 1U);
  EXPECT_NE(harness.views->scripts()[0].find("canGoBack"), std::string::npos);
  // Nobody listens to this event, so no script is evaluated and the count stays at one.
  service->notify("other-event", nullptr);
  EXPECT_EQ(harness.views->evaluated().size(), 1U);

  EXPECT_TRUE(harness.call("plugin:app|remove_listener", {{"event", "back-button"}, {"channelId", 7}}).ok);
  EXPECT_EQ(service->listener_count("back-button"), 0U);
  // Removing the same listener twice is an error that names both the event and the channel id.
  EXPECT_EQ(harness.call("plugin:app|remove_listener", {{"event", "back-button"}, {"channelId", 7}}).error(),
            "listener for event back-button with channel id 7 not found");
  // The handler has to be the prefixed string; a bare number is rejected while the arguments are
  // parsed, before anything is registered.
  EXPECT_EQ(harness.call("plugin:app|register_listener", {{"event", "back-button"}, {"handler", 7}}).error(),
            invalid_args("handler", "register_listener",
                         "invalid channel value `7`, expected a string in the `__CHANNEL__:ID` format"));
}

}  // namespace
}  // namespace quillbox::app::services
