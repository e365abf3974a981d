// SPDX-License-Identifier: MIT
#include "fake_settings_portal.hpp"

#include <cstring>
#include <future>

#include "gtk/glib_owned.hpp"

namespace quillbox::host {
namespace {

// Runs a small D-Bus service on a thread of its own. The constructor starts the thread, which
// connects to the session bus, registers an object described by this XML, requests the portal's
// name and reports the outcome through a promise the constructor waits on. The thread then runs a
// main loop that dispatches calls to on_call(), while change_color_scheme() works from the
// caller's thread, so the scheme they share is atomic. The destructor stops the loop and joins,
// and the thread takes down what it set up.
constexpr const char* introspection = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  </interface>
</node>)";

}  // namespace

void FakeSettingsPortal::on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                 GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<FakeSettingsPortal*>(data);
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  // GDBus checks calls against the registered interface, so two strings are certain here. "&s"
  // borrows them from `parameters`, so they are not freed.
  g_variant_get(parameters, "(&s&s)", &name_space, &key);
  if (std::strcmp(method, "ReadOne") == 0 && std::strcmp(name_space, "org.freedesktop.appearance") == 0 &&
      std::strcmp(key, "color-scheme") == 0) {
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(v)", g_variant_new_uint32(self->m_scheme.load())));
    // Each reply consumes the invocation, so a call must be answered exactly once.
    return;
  }
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound", "no such setting");
}

FakeSettingsPortal::FakeSettingsPortal(unsigned color_scheme) : m_scheme(color_scheme) {
  std::promise<bool> ready;
  auto started = ready.get_future();
  m_thread = std::thread([this, &ready] {
    m_context = g_main_context_new();
    // GDBus dispatches an object's calls to the context that is thread-default at registration, so
    // this has to come before the object is registered.
    g_main_context_push_thread_default(m_context);
    m_loop = g_main_loop_new(m_context, FALSE);
    if (const glib::text address{g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)}) {
      m_connection = g_dbus_connection_new_for_address_sync(
          address.get(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
    }
    bool owned = false;
    if (m_connection) {
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
      static const GDBusInterfaceVTable vtable{&FakeSettingsPortal::on_call, nullptr, nullptr, {}};
      m_registration = g_dbus_connection_register_object(m_connection, "/org/freedesktop/portal/desktop",
                                                         node->interfaces[0], &vtable, this, nullptr, nullptr);
      g_dbus_node_info_unref(node);
      // The name is requested after the object is registered, so a client that sees the name finds
      // the object there. If another process owns it, DO_NOT_QUEUE makes the request fail at once
      // instead of waiting in line, and `owned` stays false.
      const glib::variant reply(g_dbus_connection_call_sync(
          m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
          G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
      if (reply) {
        guint32 answer = 0;
        g_variant_get(reply.get(), "(u)", &answer);
        owned = answer == 1;  // PRIMARY_OWNER
      }
    }
    // Reported on failure too, and the loop runs either way; otherwise the constructor would wait
    // forever.
    ready.set_value(owned);
    g_main_loop_run(m_loop);
    if (m_connection) {
      if (m_registration) g_dbus_connection_unregister_object(m_connection, m_registration);
      g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
      g_object_unref(m_connection);
    }
    g_main_loop_unref(m_loop);
    g_main_context_pop_thread_default(m_context);
    g_main_context_unref(m_context);
  });
  m_ok = started.get();
}

FakeSettingsPortal::~FakeSettingsPortal() {
  g_main_loop_quit(m_loop);
  m_thread.join();
}

void FakeSettingsPortal::change_color_scheme(unsigned color_scheme) {
  // Stored before the signal goes out, so a listener that reads the setting in response gets the
  // new value. Needs ok(), as the signal is sent on m_connection.
  m_scheme = color_scheme;
  g_dbus_connection_emit_signal(
      m_connection, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged",
      g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(color_scheme)),
      nullptr);
  g_dbus_connection_flush_sync(m_connection, nullptr, nullptr);
}

}  // namespace quillbox::host
