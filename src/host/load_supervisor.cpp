// SPDX-License-Identifier: MIT
#include "host/load_supervisor.hpp"

#include <algorithm>
#include <utility>

namespace quillbox::host {

// Turns the engine's load and process reports into calls on the actions: a status screen, a new
// load or a new view. A started load arms the commit timer, and its commit, finish or failure
// disarms it. Failures and 5xx answers meet in show(), which arms the retry timer that leads to
// retry_now(). Process ends are counted separately and reload at once until there are too many. A
// timer id of 0 means that timer is not pending.
LoadSupervisor::LoadSupervisor(EventLoop& loop, LoadSupervisorOptions options, LoadSupervisorActions actions)
    : m_loop(loop), m_options(std::move(options)), m_actions(std::move(actions)) {
  // The delay lookups use min(m_failures, size) - 1, which would wrap around for an empty list.
  if (m_options.retry_delays.empty()) m_options.retry_delays.emplace_back(std::chrono::seconds(5));
}

// The timer tasks capture this, so none may stay pending once the object is gone.
LoadSupervisor::~LoadSupervisor() { cancel_timers(); }

void LoadSupervisor::cancel_timers() {
  m_loop.cancel_timer(std::exchange(m_retry_timer, 0));
  m_loop.cancel_timer(std::exchange(m_commit_timer, 0));
  m_loop.cancel_timer(std::exchange(m_notice_timer, 0));
}

std::string LoadSupervisor::retry_target(std::string_view failed_url) const {
  // Retry what failed where it is a page of the network; anything else (an address of the host's
  // own, an empty one) brings the application back instead.
  if (failed_url.starts_with("https://") || failed_url.starts_with("http://")) return std::string(failed_url);
  return m_options.app_url;
}

void LoadSupervisor::arm_commit_timer() {
  m_loop.cancel_timer(std::exchange(m_commit_timer, 0));
  m_commit_timer = m_loop.start_timer(m_options.commit_timeout, [this] {
    m_commit_timer = 0;
    // The argument views m_loading_url, which show() clears; retry_target() has copied it by then.
    load_failed(m_loading_url, LoadFailure::timed_out);
  });
}

void LoadSupervisor::load_started(std::string_view url) {
  m_loading_url = std::string(url);
  // Whoever started this load (the user's Retry, the page, a timer) made the pending retry moot.
  m_loop.cancel_timer(std::exchange(m_retry_timer, 0));
  // Leaving the crashed screen starts a fresh count, so earlier process ends do not use up the new
  // attempt's reloads.
  if (m_showing && m_showing->failure == LoadFailure::crashed) m_process_ends.clear();
  arm_commit_timer();
  // A running notice timer is not restarted: with a 3 s notice, loads started at 0 s and 2 s still
  // show it at 3 s.
  if (!m_ever_committed && !m_showing && !m_loading_shown && m_notice_timer == 0) {
    m_notice_timer = m_loop.start_timer(m_options.loading_notice_after, [this] {
      m_notice_timer = 0;
      if (m_ever_committed || m_showing || m_loading_shown) return;
      m_loading_shown = true;
      if (m_actions.show_loading) m_actions.show_loading(true);
    });
  }
}

void LoadSupervisor::load_committed(std::string_view url) {
  m_loop.cancel_timer(std::exchange(m_commit_timer, 0));
  m_loop.cancel_timer(std::exchange(m_notice_timer, 0));
  m_loop.cancel_timer(std::exchange(m_retry_timer, 0));
  if (std::exchange(m_loading_shown, false) && m_actions.show_loading) m_actions.show_loading(false);
  // m_failures stays as it is, because a 5xx status is only known in load_finished(); resetting it
  // here would hold server-error retries at the first delay.
  m_ever_committed = true;
  m_showing.reset();
  m_committed_url = std::string(url);
  m_loading_url.clear();
}

void LoadSupervisor::load_finished(std::string_view url, std::optional<int> http_status) {
  m_loop.cancel_timer(std::exchange(m_commit_timer, 0));
  if (http_status && *http_status >= 500 && *http_status <= 599) {
    ++m_failures;
    // With the default delays the first failure waits 2 s, the third 10 s, the fifth and later
    // ones 60 s.
    const auto delay = m_options.retry_delays[std::min(m_failures, m_options.retry_delays.size()) - 1];
    show(StatusScreen{LoadFailure::server_error, http_status, retry_target(url), delay});
    return;
  }
  m_failures = 0;
}

void LoadSupervisor::load_failed(std::string_view url, LoadFailure failure) {
  m_loop.cancel_timer(std::exchange(m_commit_timer, 0));
  ++m_failures;
  const auto delay = m_options.retry_delays[std::min(m_failures, m_options.retry_delays.size()) - 1];
  show(StatusScreen{failure, std::nullopt, retry_target(url),
                    failure == LoadFailure::crashed ? std::nullopt : std::optional<std::chrono::seconds>(delay)});
}

void LoadSupervisor::show(StatusScreen screen) {
  m_loop.cancel_timer(std::exchange(m_retry_timer, 0));
  m_loop.cancel_timer(std::exchange(m_notice_timer, 0));
  if (std::exchange(m_loading_shown, false) && m_actions.show_loading) m_actions.show_loading(false);
  m_loading_url.clear();
  const auto retry_in = screen.retry_in;
  m_showing = std::move(screen);
  if (m_actions.show_status) m_actions.show_status(*m_showing);
  if (retry_in)
    m_retry_timer = m_loop.start_timer(*retry_in, [this] {
      m_retry_timer = 0;
      retry_now();
    });
}

void LoadSupervisor::retry_now() {
  m_loop.cancel_timer(std::exchange(m_retry_timer, 0));
  // A copy, since m_showing may be reset by load_committed() if the action reports back before it
  // returns.
  const std::string target = m_showing ? m_showing->retry_url : m_options.app_url;
  if (m_actions.load) m_actions.load(target);
}

void LoadSupervisor::network_changed(bool available) {
  if (!available || !m_showing || !m_showing->retry_in) return;
  switch (m_showing->failure) {
    case LoadFailure::offline:
    case LoadFailure::unreachable:
    case LoadFailure::timed_out: retry_now(); break;
    // The network's return says nothing about the server's own error, so its retry timer just
    // keeps running.
    case LoadFailure::server_error:
    case LoadFailure::crashed: break;
  }
}

void LoadSupervisor::content_process_ended() { process_ended(false); }

void LoadSupervisor::browser_process_ended() { process_ended(true); }

void LoadSupervisor::process_ended(bool browser) {
  m_loop.cancel_timer(std::exchange(m_commit_timer, 0));
  m_loop.cancel_timer(std::exchange(m_notice_timer, 0));
  const auto now = Clock::now();
  m_process_ends.push_back(now);
  while (!m_process_ends.empty() && now - m_process_ends.front() > m_options.crash_window) m_process_ends.pop_front();

  std::string target =
      m_showing ? m_showing->retry_url : (m_committed_url.empty() ? m_options.app_url : retry_target(m_committed_url));
  const bool new_view = browser && m_actions.recreate;
  // With max_reloads at 3, the fourth end inside the window stops the reloading. The clamp keeps a
  // negative setting from turning into a huge unsigned limit.
  if (m_process_ends.size() > static_cast<std::size_t>(std::max(0, m_options.max_reloads))) {
    // Reloading again would only crash again: the user decides when to try.
    if (new_view) m_actions.recreate(std::string());
    show(StatusScreen{LoadFailure::crashed, std::nullopt, std::move(target), std::nullopt});
    return;
  }
  if (new_view) {
    m_actions.recreate(target);
  } else if (m_actions.load) {
    m_actions.load(target);
  }
}

}  // namespace quillbox::host
