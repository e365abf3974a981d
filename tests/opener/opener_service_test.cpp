// SPDX-License-Identifier: MIT
#include "opener/opener_service.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/permission_catalogue.hpp"
#include "app/permission_grant.hpp"
#include "dispatch_harness.hpp"
#include "fake_launcher.hpp"

namespace quillbox::opener {
namespace {

using bridge::CommandResponse;
using bridge::testing::failure_text;
using bridge::testing::Harness;
using nlohmann::json;
using testing::FakeLauncher;

// Sends commands through the dispatcher and checks both the reply and what reached FakeLauncher.
// The grant used by default is resolved from the program's own catalogue and main window
// capability, so a change there shows up here; some tests widen it to reach other branches.
// Fixture joins grant, service and fake launcher, and its call() reduces a reply to one string.
// The handler runs inline except in the last test, which uses the shared pool.
bridge::ResolvedGrant program_grant() {
  auto grant = app::resolve_grant(app::build_permission_catalogue(), {app::main_window_capability()});
  if (!grant) throw std::runtime_error(grant.error().text);
  return *grant;
}

// Runs each task on the calling thread, so that the reply is there when dispatch returns.
void run_inline(std::function<void()> task) { task(); }

struct Fixture {
  // Shared with the service, so a test can set a failure or read the calls after the service has
  // been built.
  std::shared_ptr<FakeLauncher> launcher = std::make_shared<FakeLauncher>();
  Harness harness;

  explicit Fixture(bridge::ResolvedGrant grant = program_grant(), bridge::Spawner spawn = run_inline)
      : harness(std::move(grant)) {
    // The resolver knows no base directory, so path patterns that start with a variable match
    // nothing here. Tests that need a path scope put an absolute folder in it.
    harness.services->add(std::make_shared<OpenerService>(
        OpenerOptions{.launcher = launcher,
                      .base_directories = [](std::string_view) -> std::optional<std::string> { return std::nullopt; },
                      .spawn = std::move(spawn),
                      .open_links = true}));
  }

  // Adds the "plugin:opener|" prefix, so tests pass the bare command name. A JSON reply comes back
  // as its raw text, which makes a command without a result read "null"; other replies go through
  // failure_text.
  std::string call(const std::string& command, json payload) {
    const auto reply = harness.call({.command = "plugin:opener|" + command, .body = std::move(payload)});
    if (reply && reply->kind() == CommandResponse::Kind::json) return reply->json();
    return failure_text(reply);
  }
};

struct OpenUrlCase {
  json payload;
  std::string expected;  // "null" on success, else the failure text
};

TEST(OpenerServiceTest, OpenUrlChecksTheGrantedScope) {
  const OpenUrlCase cases[] = {
      {{{"url", "https://example.com/docs?page=2"}}, "null"},
      {{{"url", "mailto:someone@example.com"}}, "null"},
      {{{"url", "file:///etc/passwd"}}, "Not allowed to open url file:///etc/passwd"},
      {{{"url", "javascript:alert(document.cookie)"}}, "Not allowed to open url javascript:alert(document.cookie)"},
      {{{"url", "ftp://example.com/f"}}, "Not allowed to open url ftp://example.com/f"},
      {{{"url", "smb://server/share/setup.exe"}}, "Not allowed to open url smb://server/share/setup.exe"},
      {{{"url", "file://server/share/setup.exe"}}, "Not allowed to open url file://server/share/setup.exe"},
      {{{"url", "data:text/html,<script>alert(1)</script>"}},
       "Not allowed to open url data:text/html,<script>alert(1)</script>"},
      {{{"url", "javascript://https://example.com/%0Aalert(1)"}},
       "Not allowed to open url javascript://https://example.com/%0Aalert(1)"},
      // Shell metacharacters stay inside the one address handed to the launcher.
      {{{"url", "https://a.example/&calc.exe"}}, "null"},
      {{{"url", "https://example.com/"}, {"with", "firefox"}},
       "Not allowed to open url https://example.com/ with firefox"},
      {{{"url", "https://example.com/"}, {"with", "inAppBrowser"}},
       "Not allowed to open url https://example.com/ with inAppBrowser"},
      {{{"url", "https://example.com/"}, {"with", nullptr}}, "null"},
      {json::object(), "invalid args `url` for command `open_url`: command open_url missing required key url"},
      {{{"url", 5}},
       "invalid args `url` for command `open_url`: invalid type: integer `5`, expected a borrowed string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload.dump());
    // A new fixture for each row, so calls() holds the launches of that row alone.
    Fixture f;
    EXPECT_EQ(f.call("open_url", c.payload), c.expected);
    const auto calls = f.launcher->calls();
    if (c.expected == "null") {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].what, "default-url");
      // The accepted rows are already in serialised form, so the launcher's text can be compared
      // with the payload itself.
      EXPECT_EQ(calls[0].target, c.payload["url"]);
    } else {
      EXPECT_TRUE(calls.empty()) << "a refused request must open nothing";
    }
  }
}

// The launcher must get the text the scope approved, not a raw text that another parser could
// read differently.
TEST(OpenerServiceTest, OpenUrlHandsTheLauncherTheSerialisedUrl) {
  struct Case {
    std::string raw;
    // Compared with the launcher's target, not with the reply.
    std::string opened;  // empty: refused
  };
  const Case cases[] = {
      {"HTTPS://EXAMPLE.com/a b", "https://example.com/a%20b"},
      {"https://exa\tmple.com/pa\nth?q=\r1", "https://example.com/path?q=1"},
      {"  https://example.com/x\x01", "https://example.com/x"},
      {"https://example.com", "https://example.com/"},
      {"https://example.com/a/../b/./c", "https://example.com/b/c"},
      {"https:example.com\\docs", "https://example.com/docs"},
      {"MAILTO:someone@example.com", "mailto:someone@example.com"},
      {"https://", ""},
      {"not a url", ""},
      {"\tfile:///etc/passwd", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    Fixture f;
    const std::string reply = f.call("open_url", {{"url", c.raw}});
    const auto calls = f.launcher->calls();
    if (c.opened.empty()) {
      EXPECT_EQ(reply, "Not allowed to open url " + c.raw);
      EXPECT_TRUE(calls.empty());
      continue;
    }
    EXPECT_EQ(reply, "null");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, c.opened);
  }
}

// The address passes the scope, so the reply is the launcher's own error, handed on without a
// prefix.
TEST(OpenerServiceTest, LauncherFailuresReachThePageAsText) {
  Fixture f;
  f.launcher->fail_with("No application is registered as handling this file");
  EXPECT_EQ(f.call("open_url", {{"url", "https://example.com/"}}),
            "No application is registered as handling this file");
}

// The grant does not contain open_path, so the dispatcher answers and the handler does not run.
// The wording shows which check refused: the scope would have said "Not allowed to open path
// /tmp".
TEST(OpenerServiceTest, OpenPathIsRefusedByTheAccessCheckBeforeTheScope) {
  Fixture f;
  EXPECT_EQ(f.call("open_path", {{"path", "/tmp"}}), "Command plugin:opener|open_path not allowed by ACL");
  EXPECT_TRUE(f.launcher->calls().empty());
}

TEST(OpenerServiceTest, UnknownCommandOfTheServiceIsNotFound) {
  bridge::ResolvedGrant grant = program_grant();
  // Lending the unknown name the permission of open_url gets it past the access check. Otherwise
  // the reply would be the access refusal, and the service's own lookup would not be reached.
  grant.allowed["plugin:opener|open_everything"] = grant.allowed.at("plugin:opener|open_url");
  Fixture f(std::move(grant));
  EXPECT_EQ(f.call("open_everything", json::object()), "Command open_everything not found");
}

// A grant of this program's shape, plus a command scope for open_path and open_url, to show
// how command scopes and the global scope combine and how a named program is started.
bridge::ResolvedGrant grant_with_command_scope(const std::string& folder) {
  bridge::ResolvedGrant grant = program_grant();
  auto open_path = grant.allowed.at("plugin:opener|open_url");
  // The number ties the permission to the command_scopes entry with the same key below. Both
  // commands receive it, so one set holds path and URL entries side by side. at() throws if the
  // grant lacks open_url, and front() needs a non-empty list.
  open_path.front().scope_id = 7;
  grant.allowed["plugin:opener|open_path"] = open_path;
  grant.allowed["plugin:opener|open_url"] = open_path;
  // The first list allows and the second denies. With "app" true the folder's files may be opened
  // with or without a named program, while "custom:" addresses need exactly "viewer".
  grant.command_scopes[7] =
      bridge::ScopeSet{{json{{"path", folder + "/*"}, {"app", true}}, json{{"url", "custom:*"}, {"app", "viewer"}}},
                       {json{{"url", "https://blocked.example/*"}}, json{{"path", folder + "/*.key"}}}};
  return grant;
}

TEST(OpenerServiceTest, CommandScopesAddToTheGlobalScopeAndDenyFirst) {
  const auto folder = std::filesystem::temp_directory_path() / "opener-service-test";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "a.pdf") << "a";
  const std::string base = folder.string();
  Fixture f(grant_with_command_scope(base));

  EXPECT_EQ(f.call("open_url", {{"url", "https://ok.example/"}}), "null");  // the global scope still applies
  EXPECT_EQ(f.call("open_url", {{"url", "https://blocked.example/x"}}),
            "Not allowed to open url https://blocked.example/x");
  EXPECT_EQ(f.call("open_url", {{"url", "custom:thing"}, {"with", "viewer"}}), "null");
  EXPECT_EQ(f.call("open_path", {{"path", base + "/a.pdf"}}), "null");
  EXPECT_EQ(f.call("open_path", {{"path", base + "/a.pdf"}, {"with", "inAppBrowser"}}), "null");
  EXPECT_EQ(f.call("open_path", {{"path", base + "/a.pdf"}, {"with", "evince"}}), "null");
  // The name matches the allowed folder pattern too; the ".key" deny pattern decides.
  EXPECT_EQ(f.call("open_path", {{"path", base + "/x.key"}}), "Not allowed to open path " + base + "/x.key");
  // Having "app" true on the folder entry frees the choice of program, not the choice of path.
  EXPECT_EQ(f.call("open_path", {{"path", "/etc/passwd"}, {"with", "cat"}}),
            "Not allowed to open path /etc/passwd with cat");

  const auto calls = f.launcher->calls();
  // Eight requests were made and three refused; the five others must appear in the order they were
  // sent.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].what, "default-url");
  EXPECT_EQ(calls[1].what, "with");
  EXPECT_EQ(calls[1].program, "viewer");
  EXPECT_EQ(calls[1].target, "custom:thing");
  EXPECT_EQ(calls[2].what, "default-path");
  EXPECT_EQ(calls[3].what, "default-path");  // "inAppBrowser" opens with the default program
  EXPECT_EQ(calls[4].what, "with");
  EXPECT_EQ(calls[4].program, "evince");
  EXPECT_EQ(calls[4].target, base + "/a.pdf");
  std::filesystem::remove_all(folder);
}

TEST(OpenerServiceTest, PathsOutsideEveryScopeAreRefused) {
  const auto folder = std::filesystem::temp_directory_path() / "opener-service-outside-test";
  // The subfolder exists, so the path that climbs through "sub/../.." passes a real folder.
  std::filesystem::create_directories(folder / "sub");
  const std::string base = folder.string();
  Fixture f(grant_with_command_scope(base));
  const std::string paths[] = {
      "/etc/passwd",
      base + "/../escape.txt",
      base + "/sub/../../escape.txt",
      base + "x/a.pdf",  // a sibling folder whose name starts like the allowed one
      base,
      "relative/a.pdf",
      "~/.ssh/id_ed25519",
      "smb://server/share/a.pdf",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(f.call("open_path", {{"path", path}}), "Not allowed to open path " + path);
  }
  // One fixture serves all rows, so this covers every request of the loop.
  EXPECT_TRUE(f.launcher->calls().empty());
  std::filesystem::remove_all(folder);
}

TEST(OpenerServiceTest, ScopeValuesThatDoNotReadFailTheCommand) {
  bridge::ResolvedGrant grant = program_grant();
  grant.global_scopes["opener"].allow.push_back(json{{"url", 42}});
  Fixture f(std::move(grant));
  EXPECT_EQ(f.call("open_url", {{"url", "https://example.com/"}}),
            "error deserializing scope: invalid type: integer `42`, expected a string");
}

class RevealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           ("opener-reveal-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Removes files of an aborted earlier run; a leftover could make a path exist that a test
    // expects to be absent.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "one");
    std::filesystem::create_directories(root / "two");
    for (const char* name : {"one/a.txt", "one/b.txt", "two/c.txt"}) std::ofstream(root / name) << name;
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  // make_preferred switches to the platform's separator, so on Windows expected texts use
  // backslashes as well. On POSIX it changes nothing.
  std::string at(const char* relative) const { return (root / relative).make_preferred().string(); }
  std::filesystem::path root;
};

TEST_F(RevealTest, ErrorsStopTheCommandBeforeAnythingIsShown) {
  struct Case {
    json paths;
    std::string expected;
  };
  // The root folder is the one existing path without a parent to show it in; on POSIX this is "/".
  const std::string top = root.root_path().make_preferred().string();
  // The second and third rows put a valid path first. Since nothing may be shown for them either,
  // the whole list has to be checked before the launcher is called.
  const Case cases[] = {
      {json::array({""}), "cannot make an empty path absolute"},
      {json::array({at("one/a.txt"), std::string("/tmp/a") + '\0' + "b"}),
       "strings passed to WinAPI cannot contain NULs"},
      {json::array({at("one/a.txt"), at("one/missing.txt"), at("two/c.txt")}), "path doesn't exist"},
      {json::array({at("one/missing.txt"), ""}), "path doesn't exist"},  // the first failure wins
      {json::array({top}), "Path doesn't have a parent: " + top},
      {json("/tmp"),
       "invalid args `paths` for command `reveal_item_in_dir`: invalid type: string \"/tmp\", expected a sequence"},
  };
  for (const auto& c : cases) {
    // With its default setting dump throws on bytes that are not UTF-8, which a temporary path may
    // contain; replace keeps the trace from ending the test.
    SCOPED_TRACE(c.paths.dump(-1, ' ', false, json::error_handler_t::replace));
    Fixture f;
    EXPECT_EQ(f.call("reveal_item_in_dir", {{"paths", c.paths}}), c.expected);
    EXPECT_TRUE(f.launcher->calls().empty());
  }
}

// No call at all is expected, not even a show_items with an empty list of groups.
TEST_F(RevealTest, EmptyListSucceedsAndShowsNothing) {
  Fixture f;
  EXPECT_EQ(f.call("reveal_item_in_dir", {{"paths", json::array()}}), "null");
  EXPECT_TRUE(f.launcher->calls().empty());
}

TEST_F(RevealTest, OneWindowPerFolderWithItsFilesSelected) {
  Fixture f;
  const auto cwd = std::filesystem::current_path();
  // The relative paths are resolved against the working folder. The inline spawner finishes the
  // command before call() returns, so the folder can be restored straight after it.
  std::filesystem::current_path(root);
  const std::string reply =
      f.call("reveal_item_in_dir", {{"paths", {"one/a.txt", at("two/c.txt"), "./one/../one/b.txt"}}});
  std::filesystem::current_path(cwd);
  EXPECT_EQ(reply, "null");
  const auto calls = f.launcher->calls();
  // All groups travel in one show_items call. "./one/../one/b.txt" is reduced to "one/b.txt" and
  // joins the group of "one/a.txt", although a path from the other folder stands between them.
  ASSERT_EQ(calls.size(), 1u);
  const std::vector<RevealGroup> expected = {{at("one"), {at("one/a.txt"), at("one/b.txt")}},
                                             {at("two"), {at("two/c.txt")}}};
  EXPECT_EQ(calls[0].groups, expected);
}

TEST_F(RevealTest, AnswersFromTheTaskPool) {
  // The responder captures these locals by reference from another thread. Declared ahead of the
  // fixture, they are destroyed after it.
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<bridge::CommandResponse> reply;
  std::thread::id handler_thread;
  Fixture f(program_grant(), bridge::shared_pool_spawner());
  // Built by hand and sent to the dispatcher directly, because the test needs its own responder to
  // learn which thread delivers the reply.
  bridge::CommandRequest request;
  request.command = "plugin:opener|reveal_item_in_dir";
  request.origin = bridge::testing::url(bridge::testing::app_url);
  request.body = json{{"paths", {at("one/a.txt")}}};
  request.invoke_key = std::string(bridge::testing::test_key);
  f.harness.dispatcher->dispatch_command(bridge::WebViewRef(f.harness.views, "main"), std::move(request),
                                         bridge::CommandResponder([&](bridge::CommandResponse r) {
                                           std::lock_guard lock(mutex);
                                           handler_thread = std::this_thread::get_id();
                                           reply = std::move(r);
                                           answered.notify_all();
                                         }));
  std::unique_lock lock(mutex);
  // The predicate covers an answer that arrives before the wait begins as well as spurious
  // wake-ups. The time limit turns a lost reply into a failure instead of a hang. After the wait
  // the lock is held again, so reply and handler_thread can be read.
  ASSERT_TRUE(answered.wait_for(lock, std::chrono::seconds(30), [&] { return reply.has_value(); }));
  EXPECT_EQ(reply->kind(), CommandResponse::Kind::json);
  EXPECT_EQ(reply->json(), "null");
  // With the inline spawner the two ids would be equal; a different one shows that the reply came
  // from another thread.
  EXPECT_NE(handler_thread, std::this_thread::get_id());
  ASSERT_EQ(f.launcher->calls().size(), 1u);
}

}  // namespace
}  // namespace quillbox::opener
