// SPDX-License-Identifier: MIT
#pragma once
// Keeps a web view's page alive through what real life does to it: loads that fail, servers
// that answer with errors or not at all, and engine processes that end. The back end tells it
// what the engine reports and carries out what it decides; the policy (what to show, when to
// retry, how often to reload) is here, the same for every engine. Thread: UI.

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/event_loop.hpp"
#include "host/status_screen.hpp"

namespace quillbox::host {

struct LoadSupervisorOptions {
  // The application's address: loaded again after a crash when nothing else was committed.
  std::string app_url;
  // A first load that has committed nothing by then shows the loading indication.
  std::chrono::milliseconds loading_notice_after{3000};
  // A main-frame load that has committed nothing by then is given up: timed_out.
  std::chrono::milliseconds commit_timeout{30000};
  // Automatic retries after a failed load wait these in turn, the last one repeating.
  std::vector<std::chrono::seconds> retry_delays{std::chrono::seconds(2), std::chrono::seconds(5),
                                                 std::chrono::seconds(10), std::chrono::seconds(30),
                                                 std::chrono::seconds(60)};
  // More process ends than this within crash_window show the crashed screen instead of reloading.
  int max_reloads = 3;
  std::chrono::seconds crash_window{60};
};

// What the back end does for the supervisor, on the UI thread.
struct LoadSupervisorActions {
  // Replaces the page with the host's status screen; the back end reports none of that
  // document's own load events.
  std::function<void(const StatusScreen&)> show_status;
  // Loads `url` in the main frame as a new navigation.
  std::function<void(const std::string& url)> load;
  // The engine's whole browser side is gone: make a new web view in the same window and load
  // `url` in it. Empty where the engine cannot lose it alone; load is used instead.
  std::function<void(const std::string& url)> recreate;
  // Shows (true) or hides the loading indication.
  std::function<void(bool shown)> show_loading;
};

class LoadSupervisor {
 public:
  using Clock = std::chrono::steady_clock;

  LoadSupervisor(EventLoop& loop, LoadSupervisorOptions options, LoadSupervisorActions actions);
  ~LoadSupervisor();
  LoadSupervisor(const LoadSupervisor&) = delete;
  LoadSupervisor& operator=(const LoadSupervisor&) = delete;

  // What the engine reports of the main frame, never of the status screen. A load that another
  // load replaced is not a failure and is not reported.
  void load_started(std::string_view url);
  void load_committed(std::string_view url);
  // `http_status`: the main document's status where the engine tells it.
  void load_finished(std::string_view url, std::optional<int> http_status);
  void load_failed(std::string_view url, LoadFailure failure);
  // The page's content process ended (crashed, killed, out of memory).
  void content_process_ended();
  // The engine's browser side ended: every view of it is unusable.
  void browser_process_ended();
  // The system's network came back (true) or went (false), where the platform tells it.
  void network_changed(bool available);

  // Thread: UI.
  bool showing_status() const { return m_showing.has_value(); }
  const std::optional<StatusScreen>& status() const { return m_showing; }

 private:
  void show(StatusScreen screen);
  void retry_now();
  void process_ended(bool browser);
  void arm_commit_timer();
  void cancel_timers();
  std::string retry_target(std::string_view failed_url) const;

  EventLoop& m_loop;
  LoadSupervisorOptions m_options;
  LoadSupervisorActions m_actions;
  std::optional<StatusScreen> m_showing;
  std::string m_loading_url;    // of the load under way; empty when none
  std::string m_committed_url;  // of the document on screen, when it is a page of the network
  bool m_ever_committed = false;
  bool m_loading_shown = false;
  std::size_t m_failures = 0;  // failed loads in a row, for the retry delay
  std::deque<Clock::time_point> m_process_ends;
  EventLoop::TimerId m_retry_timer = 0;
  EventLoop::TimerId m_commit_timer = 0;
  EventLoop::TimerId m_notice_timer = 0;
};

}  // namespace quillbox::host
