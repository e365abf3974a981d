// SPDX-License-Identifier: MIT
#include "gtk/host/portal_color_scheme.hpp"

#include <gio/gio.h>

#include <string_view>

#include "gtk/glib_owned.hpp"

namespace quillbox::host::detail {
namespace {

// Tracks the desktop's colour scheme over the session bus. The constructor makes a blocking read
// for the starting value and then subscribes to change signals, which update the same stored
// preference and notify the owner. Both paths unwrap the value with as_uint32 and map it with
// from_color_scheme. Without a bus the object stays usable and simply reports no preference.
constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance_namespace = "org.freedesktop.appearance";
constexpr const char* color_scheme_key = "color-scheme";
// A missing portal answers at once; a hung one must not hold up the window.
constexpr int read_timeout_ms = 500;

// Unwraps nested variants ("Read" of older portals wraps the value twice).
std::optional<unsigned> as_uint32(GVariant* value) {
  glib::variant current(g_variant_ref(value));
  while (g_variant_is_of_type(current.get(), G_VARIANT_TYPE_VARIANT))
    current.reset(g_variant_get_variant(current.get()));
  if (!g_variant_is_of_type(current.get(), G_VARIANT_TYPE_UINT32)) return std::nullopt;
  return g_variant_get_uint32(current.get());
}

std::optional<unsigned> read_color_scheme(GDBusConnection* bus) {
  for (const char* method : {"ReadOne", "Read"}) {
    glib::error error;
    const glib::variant reply(g_dbus_connection_call_sync(bus, portal_name, portal_path, settings_interface, method,
                                                          g_variant_new("(ss)", appearance_namespace, color_scheme_key),
                                                          G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                          read_timeout_ms, nullptr, glib::out(error)));
    if (reply) return as_uint32(glib::variant(g_variant_get_child_value(reply.get(), 0)).get());
    // Only an unknown method (an older portal) is worth the second try.
    if (!g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// Any other number, 0 included, means no preference.
std::optional<Theme> PortalColorScheme::from_color_scheme(unsigned value) {
  if (value == 1) return Theme::dark;
  if (value == 2) return Theme::light;
  return std::nullopt;
}

PortalColorScheme::PortalColorScheme(std::function<void()> on_change) : m_on_change(std::move(on_change)) {
  m_bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!m_bus) return;
  // Subscribed before the read: the bus takes the match rule before it passes the read on, so every
  // change the portal sends after its answer reaches us; read first, a change in between was lost.
  m_subscription = g_dbus_connection_signal_subscribe(m_bus.get(), nullptr, settings_interface, "SettingChanged",
                                                      portal_path, appearance_namespace, G_DBUS_SIGNAL_FLAGS_NONE,
                                                      &PortalColorScheme::on_setting_changed, this, nullptr);
  if (const auto scheme = read_color_scheme(m_bus.get())) m_preference = from_color_scheme(*scheme);
}

PortalColorScheme::~PortalColorScheme() {
  if (m_bus && m_subscription != 0) g_dbus_connection_signal_unsubscribe(m_bus.get(), m_subscription);
}

void PortalColorScheme::on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                           GVariant* parameters, void* data) {
  auto* self = static_cast<PortalColorScheme*>(data);
  // g_variant_get needs a matching type, so the shape is checked before unpacking.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  GVariant* raw_value = nullptr;
  // The two strings are borrowed from `parameters`, while the value is a new reference that needs
  // an owner.
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &raw_value);
  const glib::variant value(raw_value);
  // The key still has to be compared, because the subscription filters by namespace alone.
  if (std::string_view(name_space) != appearance_namespace || std::string_view(key) != color_scheme_key) return;
  const auto scheme = as_uint32(value.get());
  if (!scheme) return;
  // Stored before the callback runs, so that preference() already gives the new value there. A
  // change to 0 clears the preference and is reported as well.
  self->m_preference = from_color_scheme(*scheme);
  if (self->m_on_change) self->m_on_change();
}

}  // namespace quillbox::host::detail
