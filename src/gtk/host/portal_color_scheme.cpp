// SPDX-License-Identifier: MIT
#include "gtk/host/portal_color_scheme.hpp"

#include <gio/gio.h>

#include <string_view>

namespace quillbox::host::detail {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance_namespace = "org.freedesktop.appearance";
constexpr const char* color_scheme_key = "color-scheme";
// A missing portal answers at once; a hung one must not hold up the window.
constexpr int read_timeout_ms = 500;

// Unwraps nested variants ("Read" of older portals wraps the value twice).
std::optional<unsigned> as_uint32(GVariant* value) {
  GVariant* current = g_variant_ref(value);
  while (g_variant_is_of_type(current, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(current);
    g_variant_unref(current);
    current = inner;
  }
  std::optional<unsigned> result;
  if (g_variant_is_of_type(current, G_VARIANT_TYPE_UINT32)) result = g_variant_get_uint32(current);
  g_variant_unref(current);
  return result;
}

std::optional<unsigned> read_color_scheme(GDBusConnection* bus) {
  for (const char* method : {"ReadOne", "Read"}) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, portal_name, portal_path, settings_interface, method,
        g_variant_new("(ss)", appearance_namespace, color_scheme_key), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, read_timeout_ms, nullptr, &error);
    if (reply) {
      GVariant* value = g_variant_get_child_value(reply, 0);
      const auto scheme = as_uint32(value);
      g_variant_unref(value);
      g_variant_unref(reply);
      return scheme;
    }
    // Only an unknown method (an older portal) is worth the second try.
    const bool unknown_method = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
    g_error_free(error);
    if (!unknown_method) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Theme> PortalColorScheme::from_color_scheme(unsigned value) {
  if (value == 1) return Theme::dark;
  if (value == 2) return Theme::light;
  return std::nullopt;
}

PortalColorScheme::PortalColorScheme(std::function<void()> on_change) : m_on_change(std::move(on_change)) {
  m_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!m_bus) return;
  if (const auto scheme = read_color_scheme(m_bus)) m_preference = from_color_scheme(*scheme);
  m_subscription = g_dbus_connection_signal_subscribe(
      m_bus, nullptr, settings_interface, "SettingChanged", portal_path, appearance_namespace,
      G_DBUS_SIGNAL_FLAGS_NONE, &PortalColorScheme::on_setting_changed, this, nullptr);
}

PortalColorScheme::~PortalColorScheme() {
  if (m_bus) {
    if (m_subscription != 0) g_dbus_connection_signal_unsubscribe(m_bus, m_subscription);
    g_object_unref(m_bus);
  }
}

void PortalColorScheme::on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                           GVariant* parameters, void* data) {
  auto* self = static_cast<PortalColorScheme*>(data);
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  const bool relevant =
      std::string_view(name_space) == appearance_namespace && std::string_view(key) == color_scheme_key;
  const auto scheme = relevant ? as_uint32(value) : std::nullopt;
  g_variant_unref(value);
  if (!relevant || !scheme) return;
  self->m_preference = from_color_scheme(*scheme);
  if (self->m_on_change) self->m_on_change();
}

}  // namespace quillbox::host::detail
