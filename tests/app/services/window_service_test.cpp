// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "app/services/monitor_choice.hpp"
#include "app/services/webview_service.hpp"
#include "app/services/window_service.hpp"
#include "services_harness.hpp"

namespace quillbox::app::services {
namespace {

using host::MonitorInfo;
using host::WindowFlags;
using testing::invalid_args;
using testing::ServiceHarness;

// Drives the window and web view services through the harness against an in-memory window system,
// then tests the monitor choice functions on their own. A command passes the access check, the
// service posts a task, and the fixture's `pump` runs that task at once on the calling thread with
// `on_ui` raised. The task reaches a window through a `View`, which reads or changes the
// `FakeWindow` record and reports a test failure if `on_ui` is down. Tests look at the reply, and
// at the records themselves for effects such as drags and destroys.
struct FakeWindow {
  std::string title;
  double scale = 1.5;
  host::PhysicalPosition inner_position;
  host::PhysicalSize inner_size;
  host::PhysicalPosition outer_position;
  host::PhysicalSize outer_size;
  WindowFlags flags;
  host::Theme theme = host::Theme::light;
  std::optional<host::PhysicalRect> webview;  // nothing: the whole client area
  int drags = 0;
  int destroyed = 0;
};

class FakeBackend final : public host::WindowSystem {
 public:
  // The transparent comparator lets `find_window` look up a string view without building a string.
  // The map also fixes the label order: `main` comes before `other`.
  std::map<std::string, FakeWindow, std::less<>> windows;
  std::vector<MonitorInfo> screens;
  bool on_ui = false;

  // Holds references, not copies: a test that edits a record sees the change through an existing
  // view, and `on_ui` is read afresh at each call.
  class View final : public host::WindowView {
   public:
    View(FakeWindow& window, const bool& on_ui) : m_window(window), m_on_ui(on_ui) {}
    std::string title() const override { return check(), m_window.title; }
    double scale_factor() const override { return check(), m_window.scale; }
    host::PhysicalPosition inner_position() const override { return check(), m_window.inner_position; }
    host::PhysicalSize inner_size() const override { return check(), m_window.inner_size; }
    host::PhysicalPosition outer_position() const override { return check(), m_window.outer_position; }
    host::PhysicalSize outer_size() const override { return check(), m_window.outer_size; }
    host::PhysicalRect webview_bounds() const override {
      check();
      // Without an explicit rectangle this falls back to the base class's own default, so that
      // default is tested too.
      return m_window.webview.value_or(host::WindowView::webview_bounds());
    }
    WindowFlags flags() const override { return check(), m_window.flags; }
    host::Theme theme() const override { return check(), m_window.theme; }
    void toggle_maximize() override { check(), m_window.flags.maximized = !m_window.flags.maximized; }
    result<void> start_dragging() override {
      check();
      ++m_window.drags;
      return {};
    }
    void destroy() override { check(), ++m_window.destroyed; }

   private:
    // Every native call must come from a task on the UI side.
    void check() const { EXPECT_TRUE(m_on_ui); }
    FakeWindow& m_window;
    const bool& m_on_ui;
  };

  std::vector<std::string> window_labels() const override {
    std::vector<std::string> out;
    for (const auto& [label, window] : windows) out.push_back(label);
    return out;
  }
  host::WindowView* find_window(std::string_view label) override {
    const auto it = windows.find(label);
    if (it == windows.end()) return nullptr;
    // One view is made per label on first use and kept, so the returned pointer stays good for
    // later calls. The view refers into the map's node, which stays put when other windows are
    // added or this one is assigned over; erasing the entry would leave the view dangling.
    auto& view = m_views[it->first];
    if (!view) view = std::make_unique<View>(it->second, on_ui);
    return view.get();
  }
  std::vector<MonitorInfo> monitors() const override { return screens; }
  std::optional<MonitorInfo> primary_monitor() const override {
    if (screens.empty()) return std::nullopt;
    // The first screen counts as primary, so the order in which `SetUp` lists them matters: here
    // it is `Left`.
    return screens.front();
  }
  result<host::PhysicalPosition> cursor_position() const override { return host::PhysicalPosition{640, 360}; }

 private:
  std::map<std::string, std::unique_ptr<View>, std::less<>> m_views;
};

class WindowServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeWindow main;
    main.title = "Quillbox";
    // The frame is 8 pixels at the left, right and bottom and 31 at the top: 2000 + 8 = 2008, 100
    // + 31 = 131, 1920 + 16 = 1936 and 1230 + 39 = 1269. Inner and outer answers therefore differ
    // in each number, and mixing them up fails a test.
    main.inner_position = {2008, 131};
    main.inner_size = {1920, 1230};
    main.outer_position = {2000, 100};
    main.outer_size = {1936, 1269};
    main.flags.focused = true;
    main.theme = host::Theme::dark;
    backend->windows["main"] = main;
    FakeWindow other;
    other.title = "Other";
    other.flags.resizable = false;
    // Half of this window hangs off the left edge: x runs from -50 to 50, so it overlaps `Left` by
    // 50 x 100 pixels and `Right` not at all.
    other.outer_position = {-50, 10};
    other.outer_size = {100, 100};
    other.inner_size = {100, 100};
    other.webview = host::PhysicalRect{{0, 24}, {100, 76}};  // under a menu bar
    backend->windows["other"] = other;
    backend->screens = {
        MonitorInfo{"Left", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1040}}, 1.0},
        MonitorInfo{"Right", {{1920, 0}, {2880, 1620}}, {{1920, 0}, {2880, 1560}}, 1.5},
    };
    // The UI thread is simulated: tasks are queued and run by `pump`, as the loop would.
    auto post = [this](std::function<void()> task) -> result<void> {
      // Checked before queueing, so a closed loop drops the task and the error goes back to the
      // service as the result of posting.
      if (closed) return fail("the event loop has been closed");
      queue->push_back(std::move(task));
      pump();
      return {};
    };
    harness.add(std::make_shared<WindowService>(backend, post));
    harness.add(std::make_shared<WebViewService>(backend, post));
  }
  // Drains the queue with `on_ui` raised and lowers it afterwards, so a native call made outside a
  // task is caught by `View::check`.
  void pump() {
    backend->on_ui = true;
    while (!queue->empty()) {
      // Taken off the queue before it runs: a task that posts again also pumps again, and would
      // otherwise find itself still at the front and run twice.
      auto task = std::move(queue->front());
      queue->pop_front();
      task();
    }
    backend->on_ui = false;
  }

  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
  std::shared_ptr<std::deque<std::function<void()>>> queue = std::make_shared<std::deque<std::function<void()>>>();
  bool closed = false;
  // Declared last and so destroyed first, while the queue and the flag that the posting function
  // reaches through `this` still exist.
  ServiceHarness harness;
};

// The JSON expected for the second screen. Positions and sizes are the physical pixels given in
// `SetUp`, not divided by the 1.5 scale factor.
const nlohmann::json right_monitor = {
    {"name", "Right"},
    {"position", {{"x", 1920}, {"y", 0}}},
    {"size", {{"width", 2880}, {"height", 1620}}},
    {"workArea", {{"position", {{"x", 1920}, {"y", 0}}}, {"size", {{"width", 2880}, {"height", 1560}}}}},
    {"scaleFactor", 1.5}};

// Table of granted queries with the exact JSON each must return. Flags that `SetUp` leaves alone
// are expected at their defaults, such as decorated and visible being true.
TEST_F(WindowServiceTest, AnswersEveryGrantedQuery) {
  struct Row {
    std::string command;
    nlohmann::json payload;
    nlohmann::json expected;
  };
  const nlohmann::json main = {{"label", "main"}};
  // The monitor rows follow from the geometry: `main` spans x 2000 to 3936, inside `Right` (1920
  // to 4800). Point 2000.5 shows that fractions are accepted, and -1 lies on no screen, which is
  // answered with null rather than an error.
  const Row rows[] = {
      {"title", main, "Quillbox"},
      {"title", nlohmann::json::object(), "Quillbox"},  // the caller's own window
      {"title", {{"label", "other"}}, "Other"},
      {"scale_factor", main, 1.5},
      {"inner_position", main, {{"x", 2008}, {"y", 131}}},
      {"outer_position", main, {{"x", 2000}, {"y", 100}}},
      {"inner_size", main, {{"width", 1920}, {"height", 1230}}},
      {"outer_size", main, {{"width", 1936}, {"height", 1269}}},
      {"is_fullscreen", main, false},
      {"is_minimized", main, false},
      {"is_maximized", main, false},
      {"is_focused", main, true},
      {"is_decorated", main, true},
      {"is_resizable", {{"label", "other"}}, false},
      {"is_maximizable", main, true},
      {"is_minimizable", main, true},
      {"is_closable", main, true},
      {"is_visible", main, true},
      {"is_enabled", main, true},
      {"is_always_on_top", main, false},
      {"theme", main, "dark"},
      {"current_monitor", main, right_monitor},
      {"current_monitor",
       {{"label", "other"}},
       {{"name", "Left"},
        {"position", {{"x", 0}, {"y", 0}}},
        {"size", {{"width", 1920}, {"height", 1080}}},
        {"workArea", {{"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 1920}, {"height", 1040}}}}},
        {"scaleFactor", 1.0}}},
      {"primary_monitor",
       nlohmann::json::object(),
       {{"name", "Left"},
        {"position", {{"x", 0}, {"y", 0}}},
        {"size", {{"width", 1920}, {"height", 1080}}},
        {"workArea", {{"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 1920}, {"height", 1040}}}}},
        {"scaleFactor", 1.0}}},
      {"monitor_from_point", {{"x", 2000.5}, {"y", 10}}, right_monitor},
      {"monitor_from_point", {{"x", -1}, {"y", 10}}, nullptr},
      {"cursor_position", nlohmann::json::object(), {{"x", 640}, {"y", 360}}},
      {"get_all_windows", nlohmann::json::object(), {"main", "other"}},
      {"activity_name", main, nullptr},
      {"scene_identifier", main, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command + " " + row.payload.dump());
    const auto reply = harness.call("plugin:window|" + row.command, row.payload);
    // Stops at the first refused command, since there would be no value to compare; a wrong value
    // only records a failure and the loop goes on.
    ASSERT_TRUE(reply.ok) << reply.error();
    EXPECT_EQ(reply.value, row.expected);
  }
  const auto monitors = harness.call("plugin:window|available_monitors");
  ASSERT_TRUE(monitors.ok);
  // Must be fatal, because the next line indexes the second element.
  ASSERT_EQ(monitors.value.size(), 2U);
  EXPECT_EQ(monitors.value[1], right_monitor);
}

TEST_F(WindowServiceTest, ToggleMaximizeOnlyForResizableWindows) {
  EXPECT_TRUE(harness.call("plugin:window|internal_toggle_maximize", {{"label", "main"}}).ok);
  EXPECT_TRUE(backend->windows["main"].flags.maximized);
  // Asks through the service as well as reading the record, so the state a page sees is shown to
  // follow the toggle.
  EXPECT_EQ(harness.call("plugin:window|is_maximized", {{"label", "main"}}).value, true);
  EXPECT_TRUE(harness.call("plugin:window|internal_toggle_maximize", {{"label", "main"}}).ok);
  EXPECT_FALSE(backend->windows["main"].flags.maximized);
  // `other` is not resizable: the command still succeeds, but the window is left as it was.
  EXPECT_TRUE(harness.call("plugin:window|internal_toggle_maximize", {{"label", "other"}}).ok);
  EXPECT_FALSE(backend->windows["other"].flags.maximized);
}

TEST_F(WindowServiceTest, RefusesWhatIsNotGrantedOrNotThere) {
  struct Row {
    std::string command;
    nlohmann::json payload;
    std::string error;
  };
  // The rows cover three stages of refusal: the access check, which names the whole command; the
  // argument layer, for a label of the wrong type or a missing `y`; and the service itself, for a
  // label with no window.
  const Row rows[] = {
      // The service can drag, but the grant does not let the page ask for it.
      {"start_dragging", {{"label", "main"}}, "Command plugin:window|start_dragging not allowed by ACL"},
      {"set_title", {{"label", "main"}, {"value", "x"}}, "Command plugin:window|set_title not allowed by ACL"},
      {"title", {{"label", "gone"}}, "window not found"},
      {"title",
       {{"label", 5}},
       invalid_args("label", "title", "invalid type: integer `5`, expected a borrowed string")},
      {"monitor_from_point",
       {{"x", 1}},
       invalid_args("y", "monitor_from_point", "command monitor_from_point missing required key y")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    const auto reply = harness.call("plugin:window|" + row.command, row.payload);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error(), row.error);
  }
  // Shows that the refused drag never reached the window, beyond the error text being right.
  EXPECT_EQ(backend->windows["main"].drags, 0);
  // Without the loop, nothing can reach a window.
  closed = true;
  // The command is granted and the window exists, so the only thing left to fail is posting the
  // task; its error text becomes the reply unchanged.
  EXPECT_EQ(harness.call("plugin:window|title", {{"label", "main"}}).error(), "the event loop has been closed");
}

// A close handler that did not prevent the close lets its own window go, and no other.
TEST_F(WindowServiceTest, DestroyEndsOnlyTheCallersOwnWindow) {
  // The harness sends from the `main` web view unless told otherwise, so naming `other` asks for
  // someone else's window. The count checked below proves that the refusal came before any native
  // call.
  const auto other = harness.call("plugin:window|destroy", {{"label", "other"}});
  EXPECT_FALSE(other.ok);
  EXPECT_EQ(other.error(), "a page may destroy only its own window");
  EXPECT_EQ(backend->windows["other"].destroyed, 0);
  EXPECT_TRUE(harness.call("plugin:window|destroy", {{"label", "main"}}).ok);
  EXPECT_EQ(backend->windows["main"].destroyed, 1);
  // With no label the command applies to the caller's own window, so the count for `main` goes
  // from 1 to 2.
  EXPECT_TRUE(harness.call("plugin:window|destroy").ok);
  EXPECT_EQ(backend->windows["main"].destroyed, 2);
}

// Hands an invocation straight to the service, bypassing the dispatcher and its access check,
// because the program's grant refuses this command.
TEST_F(WindowServiceTest, StartDraggingRunsWhenCalledDirectly) {
  // The drag-region script's single press reaches the service only where a grant allows it.
  auto shared = std::make_shared<WindowService>(backend, [this](std::function<void()> task) -> result<void> {
    queue->push_back(std::move(task));
    pump();
    return {};
  });
  // Captured by reference in the responder, which is sound because the posting function above
  // pumps before it returns, so the answer is written while this local is alive.
  std::optional<bridge::CommandResponse> reply;
  bridge::CommandInvocation invocation(bridge::CommandInvocation::Parts{
      .webview = bridge::WebViewRef(harness.views, "main"),
      .command = "start_dragging",
      .service = "window",
      .payload = nlohmann::json{{"label", "main"}},
      .headers = {},
      .responder = bridge::CommandResponder([&reply](bridge::CommandResponse r) { reply.emplace(std::move(r)); }),
      .grants = std::nullopt,
      .access = nullptr,
      .channel_queue = nullptr,
  });
  ASSERT_TRUE(shared->handle(invocation));
  // Fatal, since the next line dereferences the reply.
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->is_failure());
  EXPECT_EQ(backend->windows["main"].drags, 1);
}

// Covers both sources of bounds. `main` has no rectangle of its own, so its web view sits at 0, 0
// with the inner size; `other` has one that starts 24 pixels down and is 76 high, which together
// make up its inner height of 100.
TEST_F(WindowServiceTest, WebViewsFillTheirWindows) {
  const auto all = harness.call("plugin:webview|get_all_webviews");
  ASSERT_TRUE(all.ok) << all.error();
  EXPECT_EQ(all.value, (nlohmann::json{{{"label", "main"}, {"windowLabel", "main"}},
                                       {{"label", "other"}, {"windowLabel", "other"}}}));
  EXPECT_EQ(harness.call("plugin:webview|webview_position", {{"label", "main"}}).value,
            (nlohmann::json{{"x", 0}, {"y", 0}}));
  EXPECT_EQ(harness.call("plugin:webview|webview_size").value, (nlohmann::json{{"width", 1920}, {"height", 1230}}));
  // The web view service has its own wording for an unknown label, different from the window
  // service's.
  EXPECT_EQ(harness.call("plugin:webview|webview_size", {{"label", "nope"}}).error(), "webview not found");
  EXPECT_EQ(harness.call("plugin:webview|webview_position", {{"label", "other"}}).value,
            (nlohmann::json{{"x", 0}, {"y", 24}}));
  EXPECT_EQ(harness.call("plugin:webview|webview_size", {{"label", "other"}}).value,
            (nlohmann::json{{"width", 100}, {"height", 76}}));
  // Granted, and answered with success and a null value; creating a web view, tried next, is
  // stopped by the access check.
  const auto devtools = harness.call("plugin:webview|internal_toggle_devtools");
  ASSERT_TRUE(devtools.ok);
  EXPECT_TRUE(devtools.value.is_null());
  EXPECT_EQ(harness.call("plugin:webview|create_webview").error(),
            "Command plugin:webview|create_webview not allowed by ACL");
}

// The work areas are left empty because the choice goes by full bounds. The first window covers 40
// x 50 pixels of A and 10 x 50 of B, so A wins; moved to x = 90 the shares swap and B wins. The
// third touches neither screen and goes to B, whose right edge at 200 is closer than A's at 100.
TEST(MonitorChoice, LargestOverlapThenNearest) {
  const std::vector<MonitorInfo> screens = {MonitorInfo{"A", {{0, 0}, {100, 100}}, {}, 1.0},
                                            MonitorInfo{"B", {{100, 0}, {100, 100}}, {}, 1.0}};
  EXPECT_EQ(monitor_of_window(screens, {{60, 0}, {50, 50}})->name, "A");
  EXPECT_EQ(monitor_of_window(screens, {{90, 0}, {50, 50}})->name, "B");
  EXPECT_EQ(monitor_of_window(screens, {{500, 10}, {10, 10}})->name, "B");
  // With no screens there is nothing to be nearest to, so the result is empty.
  EXPECT_FALSE(monitor_of_window({}, {{0, 0}, {1, 1}}));
  // Left edges are inclusive and right edges exclusive: x = 100 belongs to B and not to A, and x =
  // 200 is already outside B.
  EXPECT_EQ(monitor_containing(screens, 100, 0)->name, "B");
  EXPECT_FALSE(monitor_containing(screens, 200, 0));
}

}  // namespace
}  // namespace quillbox::app::services
