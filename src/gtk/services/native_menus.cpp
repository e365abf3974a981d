// SPDX-License-Identifier: MIT
#include "app/services/native_menus.hpp"

#include <gtk/gtk.h>

#include <optional>
#include <utility>

#include "gtk/glib_owned.hpp"
#include "gtk/host/native_window.hpp"
#include "app/services/icon_pixels.hpp"
#include "app/services/menu_accelerator.hpp"
#include "app/services/predefined_actions.hpp"

namespace quillbox::app::services {
namespace {

// Keys of the data set_window_menu() hangs on the GtkWindow, so a later call finds what an earlier
// one built. The box and the accelerator group are made once and stay; the bar is replaced on each
// call. The box and bar entries are plain pointers owned by the widget tree, while the group entry
// holds a reference.
constexpr char menu_box_key[] = "quillbox-menu-box";
constexpr char menu_bar_key[] = "quillbox-menu-bar";
constexpr char accel_group_key[] = "quillbox-menu-accelerators";

// What an activated item needs: its id and the service's callback, or the predefined item
// that the shell carries out itself. Owned by the item widget.
struct Activation {
  std::string id;
  // Shared by all items of one menu, submenus included; the callback lives until the last of them
  // lets go.
  std::shared_ptr<MenuActivation> activate;
  std::optional<PredefinedItem> predefined;
  AboutInfo about;
  host::Application* application = nullptr;
  std::string window_label;
};

// Runs for a click and for a bound accelerator alike, since both emit "activate".
void on_item_activated(GtkMenuItem* widget, gpointer data) {
  auto* activation = static_cast<Activation*>(data);
  // A check item toggles itself before telling; only the user's choice is reported.
  if (GTK_IS_CHECK_MENU_ITEM(widget) && g_object_get_data(G_OBJECT(widget), "quillbox-syncing")) return;
  // A predefined item is carried out here and its id is not reported to the callback.
  if (activation->predefined) {
    run_predefined_item(*activation->application, activation->window_label, *activation->predefined, activation->about);
    return;
  }
  // Copies, because the callback may replace the menu it was called from. That destroys this
  // widget and its Activation while the call is still running.
  const auto activate = activation->activate;
  const std::string id = activation->id;
  (*activate)(id);
}

// GObject calls this when the handler's closure is released, at the latest with the item widget,
// so each Activation is freed once.
void release_activation(gpointer data, GClosure*) { delete static_cast<Activation*>(data); }

// What every item of one native menu shares.
struct FillContext {
  std::shared_ptr<MenuActivation> activate;
  GtkAccelGroup* accelerators = nullptr;  // null: accelerators are only shown (a context menu)
  host::Application* application = nullptr;
  std::string window_label;
  int scale = 1;  // the window's scale factor, for sharp icons
};

// The icon at the menu's usual 16 logical pixels.
GtkWidget* icon_widget(const Image& image, int scale) {
  // At scale 2 the icon is fitted to 32 device pixels, and the surface made with the same scale
  // draws it at 16 logical ones.
  const Image icon = fit_icon(image, static_cast<std::uint32_t>(16 * scale));
  // g_bytes_new copies the pixels, so the pixbuf does not depend on the local icon.
  const glib::bytes bytes(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
  const glib::object<GdkPixbuf> pixbuf(
      gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
  cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(pixbuf.get(), scale, nullptr);
  GtkWidget* widget = gtk_image_new_from_surface(surface);
  // The image widget holds its own reference to the surface; this drops the creating one.
  cairo_surface_destroy(surface);
  return widget;
}

// A menu item's content: the icon, when there is one, then the text with its mnemonic and
// the accelerator label. Returns the accelerator label.
GtkAccelLabel* label_item(GtkWidget* item, const NativeMenuItem& source, int scale) {
  GtkWidget* label = gtk_accel_label_new("");
  gtk_label_set_text_with_mnemonic(GTK_LABEL(label), source.text.c_str());
  gtk_label_set_use_underline(GTK_LABEL(label), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
  // The label follows the accelerators of this widget, so one added to the item later with
  // GTK_ACCEL_VISIBLE appears without further work.
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
  if (source.icon) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(box), icon_widget(*source.icon, scale), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(item), box);
  } else {
    gtk_container_add(GTK_CONTAINER(item), label);
  }
  return GTK_ACCEL_LABEL(label);
}

// Builds one level of the menu and calls itself for submenus with the same context, so the
// callback, window and accelerators are the same at any depth. The items are only read; what an
// activation needs is copied into its Activation.
void fill(GtkMenuShell* shell, const std::vector<NativeMenuItem>& items, const FillContext& context) {
  for (const NativeMenuItem& item : items) {
    GtkWidget* widget = nullptr;
    GtkAccelLabel* label = nullptr;
    switch (item.kind) {
      case NativeMenuItem::Kind::separator: widget = gtk_separator_menu_item_new(); break;
      case NativeMenuItem::Kind::check:
        widget = gtk_check_menu_item_new();
        label = label_item(widget, item, context.scale);
        g_object_set_data(G_OBJECT(widget), "quillbox-syncing", GINT_TO_POINTER(1));
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked ? TRUE : FALSE);
        g_object_set_data(G_OBJECT(widget), "quillbox-syncing", nullptr);
        break;
      case NativeMenuItem::Kind::submenu: {
        widget = gtk_menu_item_new();
        label = label_item(widget, item, context.scale);
        GtkWidget* submenu = gtk_menu_new();
        if (context.accelerators) gtk_menu_set_accel_group(GTK_MENU(submenu), context.accelerators);
        fill(GTK_MENU_SHELL(submenu), item.children, context);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
        break;
      }
      case NativeMenuItem::Kind::item:
        widget = gtk_menu_item_new();
        label = label_item(widget, item, context.scale);
        break;
    }
    gtk_widget_set_sensitive(widget, item.enabled ? TRUE : FALSE);
    // Separators and submenu headings get no Activation and report nothing.
    if (item.kind == NativeMenuItem::Kind::item || item.kind == NativeMenuItem::Kind::check) {
      auto* activation = new Activation{item.id,    context.activate,    item.predefined,
                                        item.about, context.application, context.window_label};
      // Connected after the initial check state was set above, so building a menu reports no
      // choice. The closure takes ownership of the Activation.
      g_signal_connect_data(widget, "activate", G_CALLBACK(&on_item_activated), activation, &release_activation,
                            GConnectFlags{});
      // Stays 0 when the item has no accelerator or its text cannot be parsed. Both branches below
      // are then skipped and the item works without a shortcut.
      guint key = 0;
      GdkModifierType modifiers{};
      if (item.accelerator) {
        if (auto parsed = parse_accelerator(*item.accelerator)) {
          gtk_accelerator_parse(gtk_accelerator_text(*parsed).c_str(), &key, &modifiers);
        }
      }
      // Adding the accelerator both binds the key and shows it. With no group, or for an item
      // marked as shown only, the other branch merely writes the key on the label and pressing it
      // does nothing here.
      if (key != 0 && context.accelerators && !item.accelerator_shown_only) {
        gtk_widget_add_accelerator(widget, "activate", context.accelerators, key, modifiers, GTK_ACCEL_VISIBLE);
      } else if (key != 0 && label) {
        gtk_accel_label_set_accel(label, key, modifiers);
      }
    }
    // The shell takes over the floating reference of the new widget, so nothing needs releasing
    // here.
    gtk_menu_shell_append(shell, widget);
  }
}

// Null when no live window has the label; both public calls turn that into "window not found".
GtkWindow* window_of(host::Application& application, std::string_view label) {
  host::WindowHost* host = application.live_window(label);
  return host ? host::gtk::native_window(*host) : nullptr;
}

// The popup is destroyed once it has closed and its activation (which comes after) has run.
gboolean destroy_later(gpointer menu) {
  gtk_widget_destroy(GTK_WIDGET(menu));
  g_object_unref(menu);  // the reference popup() sank
  return G_SOURCE_REMOVE;
}

// Marks a popup whose destruction is already scheduled. Closing can be noticed both by the
// "deactivate" signal and by popup() itself, and a second idle call would destroy and unref a menu
// that is gone.
constexpr char closing_key[] = "quillbox-menu-closing";

void on_popup_closed(GtkMenuShell* menu, gpointer) {
  if (g_object_get_data(G_OBJECT(menu), closing_key)) return;
  g_object_set_data(G_OBJECT(menu), closing_key, GINT_TO_POINTER(1));
  g_idle_add(&destroy_later, menu);
}

// Where the pointer is over `gdk`, in its logical pixels. A page's call comes outside any input
// event, so GTK has no event to take the position from and must be told.
std::optional<GdkRectangle> pointer_rect(GdkWindow* gdk) {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  gint x = 0;
  gint y = 0;
  // Relative to the window's own origin, so the values are negative when the pointer is to the
  // left of it or above it.
  gdk_window_get_device_position(gdk, pointer, &x, &y, nullptr);
  return GdkRectangle{x, y, 1, 1};
}

// Both calls build their items with fill(). popup() makes a throw-away menu that frees itself
// after closing; set_window_menu() keeps its bar on the window. The object holds no menu state of
// its own. GTK calls belong on the main thread, so these do too.
class GtkNativeMenus final : public NativeMenus {
 public:
  explicit GtkNativeMenus(host::Application& application) : m_application(application) {}

  result<void> popup(std::string_view window_label, const std::vector<NativeMenuItem>& items,
                     std::optional<PopupPosition> position, MenuActivation activate) override {
    GtkWindow* window = window_of(m_application, window_label);
    if (!window) return fail("window not found");
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    // A window that is not realized has no GdkWindow to place the menu against.
    if (!gdk) return fail("failed to show the menu");
    std::optional<GdkRectangle> at;
    if (position) {
      // GTK wants logical pixels, so a physical position is divided by the scale: (300, 150) at
      // scale 2 becomes (150, 75). Fractions are cut off.
      const double scale = position->logical ? 1.0 : static_cast<double>(gdk_window_get_scale_factor(gdk));
      at = GdkRectangle{static_cast<int>(position->x / scale), static_cast<int>(position->y / scale), 1, 1};
    } else {
      at = pointer_rect(gdk);
    }
    if (!at) return fail("failed to show the menu");
    GtkWidget* menu = gtk_menu_new();
    // Takes a reference of our own, so the menu stays valid until destroy_later() has run.
    g_object_ref_sink(menu);
    // The null group makes accelerators display only: a passing popup must not bind keys in the
    // window.
    fill(GTK_MENU_SHELL(menu), items, context(window, window_label, std::move(activate), nullptr));
    gtk_widget_show_all(menu);
    gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(window), nullptr);
    // Connected before the menu is shown, so that no closing is missed.
    g_signal_connect(menu, "deactivate", G_CALLBACK(&on_popup_closed), nullptr);
    gtk_menu_popup_at_rect(GTK_MENU(menu), gdk, &*at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    // GTK gives up without a word when it cannot take the pointer and keyboard (another
    // program holds them): the menu then never shows, and the page must not hear otherwise.
    if (!gtk_widget_get_visible(gtk_widget_get_toplevel(menu))) {
      // A menu that never showed may send no "deactivate", so its cleanup is scheduled by hand.
      on_popup_closed(GTK_MENU_SHELL(menu), nullptr);
      return fail("failed to show the menu");
    }
    return {};
  }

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
        const glib::object<GtkWidget> held = glib::new_ref(content);  // removal alone would destroy it
        gtk_container_remove(GTK_CONTAINER(window), content);
        // Packed from the end and set to expand, the content fills the space below the bar, which
        // is packed from the start.
        gtk_box_pack_end(GTK_BOX(box), content, TRUE, TRUE, 0);
      }
      gtk_container_add(GTK_CONTAINER(window), box);
      g_object_set_data(G_OBJECT(window), menu_box_key, box);
      GtkAccelGroup* accelerators = gtk_accel_group_new();
      gtk_window_add_accel_group(window, accelerators);
      // The window's data takes over the creating reference and drops it with the window; the
      // window holds another through gtk_window_add_accel_group.
      g_object_set_data_full(G_OBJECT(window), accel_group_key, accelerators, g_object_unref);
    }
    auto* accelerators = static_cast<GtkAccelGroup*>(g_object_get_data(G_OBJECT(window), accel_group_key));
    // The old bar goes before the new one is filled, and its items' accelerators and callbacks go
    // with it, so a key used in both menus is not bound twice. The entry is cleared because its
    // pointer is now dead.
    if (auto* old_bar = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), menu_bar_key))) {
      gtk_widget_destroy(old_bar);
      g_object_set_data(G_OBJECT(window), menu_bar_key, nullptr);
    }
    // An empty list removes the menu. The box and the accelerator group remain for a later call.
    if (items.empty()) return {};
    GtkWidget* bar = gtk_menu_bar_new();
    fill(GTK_MENU_SHELL(bar), items, context(window, window_label, std::move(activate), accelerators));
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    gtk_widget_show_all(box);
    g_object_set_data(G_OBJECT(window), menu_bar_key, bar);
    return {};
  }

 private:
  // Moves the callback into one shared object for the whole menu. The scale is read once, so icons
  // keep the size that suited the window when the menu was built.
  FillContext context(GtkWindow* window, std::string_view label, MenuActivation activate, GtkAccelGroup* accelerators) {
    return FillContext{.activate = std::make_shared<MenuActivation>(std::move(activate)),
                       .accelerators = accelerators,
                       .application = &m_application,
                       .window_label = std::string(label),
                       .scale = gtk_widget_get_scale_factor(GTK_WIDGET(window))};
  }

  // Also handed to each item as a plain pointer, so the application must outlive this object and
  // the menus it built.
  host::Application& m_application;
};

}  // namespace

std::shared_ptr<NativeMenus> make_native_menus(host::Application& application) {
  return std::make_shared<GtkNativeMenus>(application);
}

}  // namespace quillbox::app::services
