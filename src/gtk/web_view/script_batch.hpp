// SPDX-License-Identifier: MIT
#pragma once
// The scripts a web view is asked to run within one turn of the UI thread's loop, handed to the
// engine as one evaluation when the turn is over. Each evaluation is a message to the page's
// process and a script of its own to compile there: a burst of replies or a loop of events in
// one turn would otherwise cost as many of each.

#include <cstddef>
#include <functional>
#include <string>

#include <glib.h>

#include "gtk/glib_owned.hpp"

namespace quillbox::host::detail {

// Thread: UI (all members).
class ScriptBatch {
 public:
  // `evaluate` runs one script in the page; it is called from the loop, never from add().
  explicit ScriptBatch(std::function<void(const std::string&)> evaluate);
  ~ScriptBatch();
  ScriptBatch(const ScriptBatch&) = delete;
  ScriptBatch& operator=(const ScriptBatch&) = delete;

  // Scripts of this size and more are run at once, after what is queued, rather than copied.
  static constexpr std::size_t direct_size = 64 * 1024;

  // Queues `script` after those already queued; the first of a turn schedules the flush.
  void add(const std::string& script);
  // Hands what is queued to the engine now: before anything that must follow it there (a new
  // document, a script in another world).
  void flush();
  // Forgets what is queued: the page it was meant for is gone.
  void drop();

 private:
  static gboolean on_idle(gpointer data);

  std::function<void(const std::string&)> m_evaluate;
  std::string m_joined;  // the scripts queued so far, each as it runs in the joined text
  std::string m_first;   // the only one, while there is one: run as it was given
  std::size_t m_count = 0;
  glib::source m_idle;
};

}  // namespace quillbox::host::detail
