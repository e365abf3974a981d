// SPDX-License-Identifier: MIT
#pragma once
// A stand-in for the desktop's settings portal on the test's session bus, served from its own
// thread and connection: answers the colour-scheme read and emits its change signal.

#include <gio/gio.h>

#include <atomic>
#include <thread>

namespace quillbox::host {

class FakeSettingsPortal {
 public:
  // ok() is false when there is no session bus or the name is taken.
  explicit FakeSettingsPortal(unsigned color_scheme);
  ~FakeSettingsPortal();
  bool ok() const { return m_ok; }
  void change_color_scheme(unsigned color_scheme);

 private:
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data);

  std::atomic<unsigned> m_scheme;
  GMainContext* m_context = nullptr;
  GMainLoop* m_loop = nullptr;
  GDBusConnection* m_connection = nullptr;
  guint m_registration = 0;
  bool m_ok = false;
  std::thread m_thread;
};

}  // namespace quillbox::host
