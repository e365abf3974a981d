// SPDX-License-Identifier: MIT
#pragma once
// The desktop's colour-scheme preference from the freedesktop settings portal, where one runs
// on the session bus ("org.freedesktop.appearance" / "color-scheme": 1 prefers dark, 2 prefers
// light, 0 has no preference).

#include <gio/gio.h>

#include <functional>
#include <optional>

#include "gtk/glib_owned.hpp"
#include "host/theme.hpp"

namespace quillbox::host::detail {

class PortalColorScheme {
 public:
  // Reads the preference once (without starting the portal if it is not running) and follows
  // its changes; `on_change` runs on the UI thread after each change. Thread: UI.
  explicit PortalColorScheme(std::function<void()> on_change);
  ~PortalColorScheme();
  PortalColorScheme(const PortalColorScheme&) = delete;
  PortalColorScheme& operator=(const PortalColorScheme&) = delete;

  // nullopt without a portal or without a preference. Thread: UI.
  std::optional<Theme> preference() const { return m_preference; }

  static std::optional<Theme> from_color_scheme(unsigned value);

 private:
  static void on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                 GVariant* parameters, gpointer data);

  std::function<void()> m_on_change;
  std::optional<Theme> m_preference;
  glib::object<GDBusConnection> m_bus;
  unsigned m_subscription = 0;
};

}  // namespace quillbox::host::detail
