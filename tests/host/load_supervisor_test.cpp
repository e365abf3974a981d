// SPDX-License-Identifier: MIT
// The recovery policy against a scripted engine: what it shows and loads, and when.
#include "host/load_supervisor.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace quillbox::host {
namespace {

using namespace std::chrono_literals;

// Tests that start no load still expect this address, because the supervisor then falls back to
// the one in its options.
constexpr const char* app_url = "https://app.example/";

// Records what the supervisor asked the engine to do, as lines.
struct Engine {
  // One list for all the actions, so that a comparison checks their order across kinds as well as
  // their number.
  std::vector<std::string> done;
  // The full screens are kept apart because a line in done holds only the failure's number.
  std::vector<StatusScreen> screens;

  // The callbacks capture this, so the Engine must stay in place and outlive the supervisor that
  // holds them. The tests ensure it by declaring the engine first, which destroys it last.
  LoadSupervisorActions actions(bool can_recreate = false) {
    LoadSupervisorActions actions;
    actions.show_status = [this](const StatusScreen& screen) {
      screens.push_back(screen);
      // The number is the enumerator's value, so reordering LoadFailure breaks expectations such
      // as "status 1" for unreachable and "status 3" for timed_out.
      done.push_back("status " + std::to_string(static_cast<int>(screen.failure)));
    };
    actions.load = [this](const std::string& url) { done.push_back("load " + url); };
    // Without can_recreate the function stays empty, and the supervisor answers a lost browser
    // with a plain load instead.
    if (can_recreate) actions.recreate = [this](const std::string& url) { done.push_back("recreate " + url); };
    actions.show_loading = [this](bool shown) { done.push_back(shown ? "loading on" : "loading off"); };
    return actions;
  }
};

// The gaps between these times matter. A check at 150 ms falls after the loading notice and before
// the commit timeout, and a retry delay of 1 s keeps automatic retries out of runs that end within
// 600 ms.
LoadSupervisorOptions fast_options() {
  LoadSupervisorOptions options;
  options.app_url = app_url;
  options.loading_notice_after = 20ms;
  options.commit_timeout = 300ms;
  options.retry_delays = {1s};
  return options;
}

// Runs the loop once (a loop runs at most once) with the supervisor's timers in it: each step
// at its time, then the end.
struct Step {
  std::chrono::milliseconds at;
  std::function<void()> run;
};
// Times count from this call, not from the previous step, and a step set later than the end does
// not run. The call blocks until the loop quits, so steps may capture the caller's locals by
// reference.
void run_steps(EventLoop& loop, std::vector<Step> steps, std::chrono::milliseconds end) {
  for (auto& step : steps) loop.start_timer(step.at, std::move(step.run));
  loop.start_timer(end, [&] { loop.quit(); });
  loop.run();
}

TEST(LoadSupervisor, AFailedLoadShowsTheStatusScreenAndRetriesTheSameAddressByItself) {
  EventLoop loop;
  Engine engine;
  auto options = fast_options();
  // With no delay the retry is due as soon as the loop runs, well before the check at 30 ms.
  options.retry_delays = {std::chrono::seconds(0)};
  LoadSupervisor supervisor(loop, options, engine.actions());
  supervisor.load_started("https://app.example/doc/7");
  supervisor.load_failed("https://app.example/doc/7", LoadFailure::unreachable);
  ASSERT_EQ(engine.screens.size(), 1u);
  EXPECT_EQ(engine.screens[0].retry_url, "https://app.example/doc/7");
  // This asks whether an automatic retry is planned at all; a planned delay of zero seconds passes
  // too.
  EXPECT_TRUE(engine.screens[0].retry_in);
  run_steps(loop,
            {{30ms,
              [&] {
                EXPECT_EQ(engine.done, (std::vector<std::string>{"status 1", "load https://app.example/doc/7"}));
                // The retry works: the real document replaces the screen, and nothing more happens.
                supervisor.load_started("https://app.example/doc/7");
                supervisor.load_committed("https://app.example/doc/7");
                supervisor.load_finished("https://app.example/doc/7", 200);
                EXPECT_FALSE(supervisor.showing_status());
              }}},
            150ms);
  // The second load starts at 30 ms and its loading notice would come at about 50 ms. Still having
  // two entries at 150 ms shows that neither the notice nor another retry fired after the commit.
  EXPECT_EQ(engine.done.size(), 2u);
}

TEST(LoadSupervisor, RetriesBackOffAndTheNetworkComingBackRetriesAtOnce) {
  EventLoop loop;
  Engine engine;
  auto options = fast_options();
  options.retry_delays = {2s, 5s, 10s};
  LoadSupervisor supervisor(loop, options, engine.actions());
  std::vector<long long> delays;
  // Four failures run against three delays, so the last delay is used again: 2, 5, 10, 10.
  // Starting a load does not reset the sequence. The loop never runs here, so no retry timer can
  // add a load of its own.
  for (int i = 0; i < 4; ++i) {
    supervisor.load_started(app_url);
    supervisor.load_failed(app_url, LoadFailure::offline);
    delays.push_back(supervisor.status()->retry_in->count());
  }
  EXPECT_EQ(delays, (std::vector<long long>{2, 5, 10, 10}));
  // Losing the network must not start a load, so the last entry is still a status; only the return
  // of the network triggers one.
  supervisor.network_changed(false);
  EXPECT_EQ(engine.done.back(), "status 0");
  supervisor.network_changed(true);
  EXPECT_EQ(engine.done.back(), std::string("load ") + app_url);
}

TEST(LoadSupervisor, AServerErrorShowsItsStatusAndOnlyHttpAndHttpsAddressesAreRetried) {
  EventLoop loop;
  Engine engine;
  LoadSupervisor supervisor(loop, fast_options(), engine.actions());
  supervisor.load_started(app_url);
  supervisor.load_committed(app_url);
  // The load commits and finishes normally, so the HTTP status passed here is the only sign of
  // failure.
  supervisor.load_finished(app_url, 503);
  ASSERT_TRUE(supervisor.showing_status());
  EXPECT_EQ(supervisor.status()->failure, LoadFailure::server_error);
  EXPECT_EQ(supervisor.status()->http_status, 503);

  supervisor.load_started("javascript:alert(1)");
  supervisor.load_failed("javascript:alert(1)", LoadFailure::unreachable);
  // The failed script address does not replace the retry target, which stays the last http or
  // https address.
  EXPECT_EQ(supervisor.status()->retry_url, app_url);
  // A client error is the application's own page, not a failure of the server.
  supervisor.load_started(app_url);
  supervisor.load_committed(app_url);
  supervisor.load_finished(app_url, 404);
  // The finished 404 load also takes down the status screen left by the failures above.
  EXPECT_FALSE(supervisor.showing_status());
}

TEST(LoadSupervisor, ALoadThatNeverCommitsShowsTheLoadingSignThenTimesOut) {
  EventLoop loop;
  Engine engine;
  LoadSupervisor supervisor(loop, fast_options(), engine.actions());
  supervisor.load_started(app_url);
  run_steps(loop, {{150ms, [&] { EXPECT_EQ(engine.done, (std::vector<std::string>{"loading on"})); }}}, 600ms);
  ASSERT_TRUE(supervisor.showing_status());
  EXPECT_EQ(supervisor.status()->failure, LoadFailure::timed_out);
  // The loading sign is taken away before the status screen appears, so the two are never shown
  // together.
  EXPECT_EQ(engine.done, (std::vector<std::string>{"loading on", "loading off", "status 3"}));
}

TEST(LoadSupervisor, ACommittedFirstLoadNeverShowsTheLoadingSign) {
  EventLoop loop;
  Engine engine;
  LoadSupervisor supervisor(loop, fast_options(), engine.actions());
  supervisor.load_started(app_url);
  supervisor.load_committed(app_url);
  supervisor.load_finished(app_url, 200);
  // Running well past the 20 ms notice time shows that the commit cancelled the pending notice,
  // not merely that it had not come due yet.
  run_steps(loop, {}, 150ms);
  EXPECT_TRUE(engine.done.empty());
}

TEST(LoadSupervisor, CrashesReloadThePageUntilTheyRepeatThenTheUserDecides) {
  EventLoop loop;
  Engine engine;
  LoadSupervisor supervisor(loop, fast_options(), engine.actions());
  supervisor.load_started("https://app.example/doc/1");
  supervisor.load_committed("https://app.example/doc/1");
  // No new load is reported between these crashes, so they count as one series: the first three
  // each reload the page and the fourth shows the status screen.
  for (int i = 0; i < 4; ++i) supervisor.content_process_ended();
  EXPECT_EQ(engine.done, (std::vector<std::string>{"load https://app.example/doc/1", "load https://app.example/doc/1",
                                                   "load https://app.example/doc/1", "status 4"}));
  EXPECT_FALSE(supervisor.status()->retry_in) << "no automatic retry after repeated crashes";
  run_steps(loop, {}, 100ms);
  EXPECT_EQ(engine.done.size(), 4u);

  // The user's Retry gives the page a fresh allowance.
  supervisor.load_started("https://app.example/doc/1");
  supervisor.load_committed("https://app.example/doc/1");
  supervisor.content_process_ended();
  EXPECT_EQ(engine.done.back(), "load https://app.example/doc/1");
}

TEST(LoadSupervisor, ALostBrowserMakesANewWebViewWhereTheEngineCanAndReloadsOtherwise) {
  EventLoop loop;
  Engine engine;
  LoadSupervisor recreating(loop, fast_options(), engine.actions(true));
  // No load was started, so the address to recreate comes from the options.
  recreating.browser_process_ended();
  EXPECT_EQ(engine.done, (std::vector<std::string>{std::string("recreate ") + app_url}));
  // Both supervisors write to the same record, so the first one's line is dropped before the
  // second acts.
  engine.done.clear();
  LoadSupervisor reloading(loop, fast_options(), engine.actions(false));
  reloading.browser_process_ended();
  EXPECT_EQ(engine.done, (std::vector<std::string>{std::string("load ") + app_url}));
}

}  // namespace
}  // namespace quillbox::host
