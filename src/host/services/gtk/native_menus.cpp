// SPDX-License-Identifier: MIT
#include "host/services/native_menus.hpp"

#include <gtk/gtk.h>

#include <utility>

#include "host/services/menu_accelerator.hpp"

namespace quillbox::host::services {
namespace {

// Turns lists of NativeMenuItem into GTK menus, shown either as a popup or as the menu bar of a
// window. Both routes look up a live window by its label, then let fill() build the widgets
// recursively and connect the clickable ones to one shared callback. The box, bar and accelerator
// group of a window are kept as data on the GtkWindow itself, so a later call finds what the first
// one built. A popup instead holds a reference of its own until it has closed.
constexpr char menu_box_key[] = "quillbox-menu-box";
constexpr char menu_bar_key[] = "quillbox-menu-bar";
constexpr char accel_group_key[] = "quillbox-menu-accelerators";

// What an activated item needs: its id and the service's callback. Owned by the item widget.
struct Activation {
  std::string id;
  // Shared by the clickable items of one menu, so the callback lives as long as the last of them.
  std::shared_ptr<MenuActivation> activate;
};

void on_item_activated(GtkMenuItem* widget, gpointer data) {
  auto* activation = static_cast<Activation*>(data);
  // A check item toggles itself before telling; only the user's choice is reported.
  if (GTK_IS_CHECK_MENU_ITEM(widget) && g_object_get_data(G_OBJECT(widget), "quillbox-syncing")) return;
  // Copied first, because the callback may replace the menu, and the Activation goes away with its
  // item.
  const auto activate = activation->activate;
  const std::string id = activation->id;
  (*activate)(id);
}

// GLib calls this when it drops the signal closure, which ties the Activation's life to the
// connection on its item.
void release_activation(gpointer data, GClosure*) { delete static_cast<Activation*>(data); }

// Appends one widget per entry, in order; a submenu is filled completely before it is attached to
// its item. With null accelerators, as for popups, shortcuts are neither registered nor shown.
void fill(GtkMenuShell* shell, const std::vector<NativeMenuItem>& items, const std::shared_ptr<MenuActivation>& activate,
          GtkAccelGroup* accelerators) {
  for (const NativeMenuItem& item : items) {
    GtkWidget* widget = nullptr;
    switch (item.kind) {
      case NativeMenuItem::Kind::separator:
        widget = gtk_separator_menu_item_new();
        break;
      case NativeMenuItem::Kind::check:
        widget = gtk_check_menu_item_new_with_mnemonic(item.text.c_str());
        // Changing the state emits "activate"; on_item_activated returns early while this mark is
        // set.
        g_object_set_data(G_OBJECT(widget), "quillbox-syncing", GINT_TO_POINTER(1));
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked ? TRUE : FALSE);
        g_object_set_data(G_OBJECT(widget), "quillbox-syncing", nullptr);
        break;
      case NativeMenuItem::Kind::submenu: {
        widget = gtk_menu_item_new_with_mnemonic(item.text.c_str());
        GtkWidget* submenu = gtk_menu_new();
        if (accelerators) gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators);
        fill(GTK_MENU_SHELL(submenu), item.children, activate, accelerators);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
        break;
      }
      case NativeMenuItem::Kind::item:
        widget = gtk_menu_item_new_with_mnemonic(item.text.c_str());
        break;
    }
    gtk_widget_set_sensitive(widget, item.enabled ? TRUE : FALSE);
    if (item.kind == NativeMenuItem::Kind::item || item.kind == NativeMenuItem::Kind::check) {
      g_signal_connect_data(widget, "activate", G_CALLBACK(&on_item_activated), new Activation{item.id, activate},
                            &release_activation, GConnectFlags{});
      if (item.accelerator && accelerators) {
        // The shortcut is read by parse_accelerator, rendered in GTK's own notation, then parsed
        // again by GTK, which reports failure as key 0. If either parser rejects it, the item
        // stays clickable but has no shortcut.
        if (auto parsed = parse_accelerator(*item.accelerator)) {
          guint key = 0;
          GdkModifierType modifiers{};
          gtk_accelerator_parse(gtk_accelerator_text(*parsed).c_str(), &key, &modifiers);
          if (key != 0) gtk_widget_add_accelerator(widget, "activate", accelerators, key, modifiers, GTK_ACCEL_VISIBLE);
        }
      }
    }
    gtk_menu_shell_append(shell, widget);
  }
}

// Also null for a window that is destroyed but still in the application's table: its entry is
// erased only by a task posted from the destroy event.
GtkWindow* window_of(Application& application, std::string_view label) {
  WindowHost* host = application.window(label);
  if (!host || host->is_destroyed() || !host->native_handle()) return nullptr;
  return GTK_WINDOW(host->native_handle());
}

// The popup is destroyed once it has closed and its activation (which comes after) has run.
gboolean destroy_later(gpointer menu) {
  gtk_widget_destroy(GTK_WIDGET(menu));
  // Releases the reference popup() took with g_object_ref_sink.
  g_object_unref(menu);
  // Makes the idle callback run once; a second run would touch a released menu.
  return G_SOURCE_REMOVE;
}

void on_popup_closed(GtkMenuShell* menu, gpointer) { g_idle_add(&destroy_later, menu); }

class GtkNativeMenus final : public NativeMenus {
 public:
  explicit GtkNativeMenus(Application& application) : m_application(application) {}

  result<void> popup(std::string_view window_label, const std::vector<NativeMenuItem>& items,
                     std::optional<PopupPosition> position, MenuActivation activate) override {
    GtkWindow* window = window_of(m_application, window_label);
    if (!window) return fail("window not found");
    GtkWidget* menu = gtk_menu_new();
    // This call returns while the popup is still open, so the menu needs a reference that lasts
    // until destroy_later runs.
    g_object_ref_sink(menu);
    fill(GTK_MENU_SHELL(menu), items, std::make_shared<MenuActivation>(std::move(activate)), nullptr);
    gtk_widget_show_all(menu);
    gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(window), nullptr);
    g_signal_connect(menu, "deactivate", G_CALLBACK(&on_popup_closed), nullptr);
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    if (position && gdk) {
      // GDK measures in logical pixels, so a physical position is divided by the scale: at scale
      // 2, a physical x of 300 becomes 150, while a logical 300 stays 300.
      const double scale = position->logical ? 1.0 : static_cast<double>(gdk_window_get_scale_factor(gdk));
      const GdkRectangle at{static_cast<int>(position->x / scale), static_cast<int>(position->y / scale), 1, 1};
      gtk_menu_popup_at_rect(GTK_MENU(menu), gdk, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    } else {
      // Taken without a position, and also when the window has no GdkWindow to measure from.
      gtk_menu_popup_at_pointer(GTK_MENU(menu), nullptr);
    }
    return {};
  }

  // The first call on a window rearranges its content; later calls keep the box and swap only the
  // bar.
  result<void> set_window_menu(std::string_view window_label, const std::vector<NativeMenuItem>& items,
                               MenuActivation activate) override {
    GtkWindow* window = window_of(m_application, window_label);
    if (!window) return fail("window not found");
    GtkWidget* box = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), menu_box_key));
    if (!box) {
      // The window's content moves into a vertical box under the new menu bar.
      box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
      GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
      if (content) {
        // Removing the content drops the window's reference, which may be the last; this one keeps
        // it alive until the box holds it.
        g_object_ref(content);
        gtk_container_remove(GTK_CONTAINER(window), content);
        // Packed at the end and expanding, while the bar is packed at the start at its natural
        // height, so the bar sits on top although it is added later.
        gtk_box_pack_end(GTK_BOX(box), content, TRUE, TRUE, 0);
        g_object_unref(content);
      }
      gtk_container_add(GTK_CONTAINER(window), box);
      g_object_set_data(G_OBJECT(window), menu_box_key, box);
      GtkAccelGroup* accelerators = gtk_accel_group_new();
      gtk_window_add_accel_group(window, accelerators);
      // The window's data owns this reference and drops it with the window. The box and bar are
      // stored without a release function because their containers own them.
      g_object_set_data_full(G_OBJECT(window), accel_group_key, accelerators, g_object_unref);
    }
    auto* accelerators = static_cast<GtkAccelGroup*>(g_object_get_data(G_OBJECT(window), accel_group_key));
    if (auto* old_bar = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), menu_bar_key))) {
      gtk_widget_destroy(old_bar);
      g_object_set_data(G_OBJECT(window), menu_bar_key, nullptr);
    }
    // An empty list ends here: the old bar is gone, and the box stays for a later menu.
    if (items.empty()) return {};
    GtkWidget* bar = gtk_menu_bar_new();
    fill(GTK_MENU_SHELL(bar), items, std::make_shared<MenuActivation>(std::move(activate)), accelerators);
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    gtk_widget_show_all(box);
    g_object_set_data(G_OBJECT(window), menu_bar_key, bar);
    return {};
  }

 private:
  Application& m_application;
};

}  // namespace

std::shared_ptr<NativeMenus> make_native_menus(Application& application) {
  return std::make_shared<GtkNativeMenus>(application);
}

}  // namespace quillbox::host::services
