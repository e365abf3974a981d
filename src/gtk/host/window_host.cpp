// SPDX-License-Identifier: MIT
#include "host/window_host.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "gtk/glib_owned.hpp"
#include "gtk/host/native_window.hpp"
#include "gtk/host/desktop_theme.hpp"
#include "gtk/host/gdk_screen.hpp"
#include "gtk/host/portal_color_scheme.hpp"
#include "host/window_geometry.hpp"

namespace quillbox::host {

// Owns one GTK toplevel window and turns its signals into window events for listeners.
// WindowHost::create sizes the window, connects the callbacks with a raw Impl pointer as their
// data, and only then shows or realizes it. The callbacks for size, position, scale and theme
// compare against the last known values held here and emit only on a change. GTK works in logical
// pixels while listeners get physical ones, converted with last_scale. A null window means
// destroyed, so code that touches the widget checks it first, also after an emit, since a listener
// may destroy the window.
struct WindowHost::Impl {
  EventLoop* loop = nullptr;
  std::string label;
  GtkWidget* window = nullptr;  // owned by GTK's toplevel list; null once destroyed
  // The shared default settings object, borrowed and never released here. It outlives the window,
  // so handlers connected to it have to be removed by hand.
  GtkSettings* settings = nullptr;
  // Ids from g_signal_connect on settings. Each of those handlers carries this Impl as its data
  // and would run on freed memory if it stayed connected after the Impl is gone.
  std::vector<gulong> settings_handlers;
  std::unique_ptr<detail::PortalColorScheme> portal;  // only while following the desktop
  // When set, no portal is created and later desktop theme changes are ignored.
  std::optional<Theme> forced_theme;
  Theme theme = Theme::light;
  // The size last known to listeners; on_configure reports a resize only when the new one differs.
  PhysicalSize last_size;
  PhysicalPosition last_position;
  // The factor used for the conversions to physical pixels. After create only on_scale_factor
  // changes it, together with last_size.
  int last_scale = 1;
  WindowListeners listeners;
  // What the settings ask for, in logical pixels, kept to fit the window again once the window
  // manager has put its frame around it.
  LogicalSize configured_inner;
  InnerSizeLimits configured_limits;
  // True only if centring was asked for and no full position was given; it decides whether the
  // window is moved again after the frame is known.
  bool centred = false;
  // Set on the first attempt to fit the frame, so that a later hide and show does not undo a size
  // the user has chosen since.
  bool frame_fitted = false;

  void emit(const WindowEvent& event) { listeners.emit(event); }

  // Native callbacks are C frames: a failure must not unwind through them.
  template <class F>
  void guarded(F&& body) {
    try {
      body();
    } catch (...) {
      // The callback still returns its normal value afterwards. If a listener throws during a
      // close request, the destroy step is skipped and the window stays open.
      loop->report_failure(std::current_exception());
    }
  }

  // Runs from on_destroy and from the destructor. Clearing the list makes a second call do
  // nothing, so no handler id is disconnected twice.
  void disconnect_settings() {
    for (gulong handler : settings_handlers) g_signal_handler_disconnect(settings, handler);
    settings_handlers.clear();
    portal.reset();
  }

  // The settings portal's preference wins; GTK's own settings decide without one.
  Theme desktop_theme() const {
    if (portal && portal->preference()) return *portal->preference();
    gboolean prefer_dark = FALSE;
    gchar* raw_theme_name = nullptr;
    // The values are written through varargs, so the flag must be a gboolean and not a bool. The
    // string is a fresh copy that the caller has to free, hence the owning wrapper below.
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &raw_theme_name,
                 nullptr);
    const glib::text theme_name(raw_theme_name);
    return detail::theme_from_desktop(prefer_dark != FALSE, theme_name ? theme_name.get() : "");
  }

  // The corner of the window manager's frame, not of the client area. Before the window is
  // realized there is no GdkWindow, and the origin 0, 0 is used.
  PhysicalPosition outer_position() const {
    gint x = 0;
    gint y = 0;
    if (GdkWindow* gdk = gtk_widget_get_window(window)) gdk_window_get_root_origin(gdk, &x, &y);
    return {to_physical(x, last_scale), to_physical(y, last_scale)};
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->guarded([self] { self->handle_close_request(); });
    return TRUE;  // the window is destroyed by handle_close_request unless prevented
  }

  // Shared by the window manager's close button and request_close. Listeners hear of the request
  // first, and only then is the veto asked for.
  void handle_close_request() {
    emit(WindowCloseRequested{});
    if (listeners.close_vetoed()) return;
    // Checked again because a listener may already have destroyed the window while handling the
    // request.
    if (window) gtk_widget_destroy(window);
  }

  // Clears the pointer before emitting, so listeners already see is_destroyed() as true. The
  // destructor disconnects this handler first, so it runs only for a window destroyed while its
  // host is alive.
  static void on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->window = nullptr;
    self->disconnect_settings();
    self->guarded([self] { self->emit(WindowDestroyed{}); });
  }

  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->guarded([self, event] {
      const PhysicalSize size{to_physical(event->width, self->last_scale),
                              to_physical(event->height, self->last_scale)};
      // Configure events come for moves as well as resizes, so size and position are compared
      // separately, and an event that changes neither emits nothing.
      if (size != self->last_size) {
        self->last_size = size;
        self->emit(WindowResized{size});
      }
      const PhysicalPosition position = self->outer_position();
      if (position != self->last_position && self->window) {
        self->last_position = position;
        self->emit(WindowMoved{position});
      }
    });
    // FALSE lets GTK's own configure handling go on, which it needs to lay out the window at the
    // new size.
    return FALSE;
  }

  // The window manager's frame is known only once it has framed the window. When the frame
  // reaches past the work area (a window made to fill the area, now with a title bar on top),
  // the window shrinks once more to fit it, and is centred again with its frame.
  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->guarded([self] { self->fit_frame_to_work_area(); });
    return FALSE;
  }

  void fit_frame_to_work_area() {
    if (frame_fitted || !window) return;
    // Set before the checks below, so a first map without a GdkWindow or monitor also uses up the
    // one attempt.
    frame_fitted = true;
    GdkWindow* gdk = gtk_widget_get_window(window);
    if (!gdk) return;
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    const gint width = gdk_window_get_width(gdk);
    const gint height = gdk_window_get_height(gdk);
    // The frame's thickness on the left, top, right and bottom. A frame at 100, 50 of 810 by 640
    // around a client area at 105, 80 of 800 by 600 gives 5, 30, 5 and 10.
    const FrameInsets insets{x - frame.x, y - frame.y, frame.x + frame.width - (x + width),
                             frame.y + frame.height - (y + height)};
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
    if (!monitor) return;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    // Edges may touch: a frame ending exactly at the work area's edge is inside. With an area from
    // 27 to 1080, a client height of 1053 plus a title bar of 37 ends at 1117 and does not fit.
    const bool inside = frame.x >= area.x && frame.y >= area.y && frame.x + frame.width <= area.x + area.width &&
                        frame.y + frame.height <= area.y + area.height;
    if (inside) return;
    // GTK's sizes are logical pixels already: fit in those, at a scale of 1.
    const PhysicalRect logical_area{{area.x, area.y}, {area.width, area.height}};
    // Starts from the configured size and limits rather than the current ones, so the shrinking
    // done in create is not applied on top of itself.
    const FittedWindowSize fitted = fit_to_work_area(logical_area, configured_inner, configured_limits, 1.0, insets);
    // The limits go first: GTK holds a resize to the current hints, and the old minimum could stop
    // the window from shrinking far enough.
    apply_limits(fitted.limits);
    const PhysicalSize inner{static_cast<std::int32_t>(std::lround(fitted.inner.width)),
                             static_cast<std::int32_t>(std::lround(fitted.inner.height))};
    gtk_window_resize(GTK_WINDOW(window), inner.width, inner.height);
    // An explicitly placed window keeps its position and only shrinks. The host:: below is needed
    // because WindowHost's own outer_size member would otherwise hide the free function.
    if (centred) {
      // The frame's corner is what GTK moves (north-west gravity).
      const PhysicalPosition corner = centred_position(logical_area, host::outer_size(inner, insets));
      gtk_window_move(GTK_WINDOW(window), corner.x, corner.y);
    }
  }

  // Turns fractional logical limits into GTK's whole-pixel hints. Minimums round up and maximums
  // round down, so the result stays within what was asked: a minimum of 300.2 becomes 301, a
  // maximum of 800.7 becomes 800.
  void apply_limits(const InnerSizeLimits& limits) {
    GdkGeometry hints{};
    int hint_mask = 0;
    // GTK takes width and height as a pair, so one given minimum sets both; the missing one
    // becomes 0, which restricts nothing.
    if (limits.min_width || limits.min_height) {
      hints.min_width = static_cast<gint>(std::ceil(limits.min_width.value_or(0)));
      hints.min_height = static_cast<gint>(std::ceil(limits.min_height.value_or(0)));
      hint_mask |= GDK_HINT_MIN_SIZE;
    }
    if (limits.max_width || limits.max_height) {
      // A missing maximum becomes half the int range, in effect unlimited, with room left for
      // adding to it without overflow.
      hints.max_width = limits.max_width ? static_cast<gint>(std::floor(*limits.max_width)) : G_MAXINT / 2;
      hints.max_height = limits.max_height ? static_cast<gint>(std::floor(*limits.max_height)) : G_MAXINT / 2;
      hint_mask |= GDK_HINT_MAX_SIZE;
    }
    // With no limits at all the call is skipped, which leaves any hints set earlier in force.
    if (hint_mask != 0) {
      gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, static_cast<GdkWindowHints>(hint_mask));
    }
  }

  // Connected to both focus signals; the event's own flag tells gaining from losing. FALSE lets
  // GTK update its focus state too.
  static gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->guarded([self, event] { self->listeners.emit_focus(event->in != 0); });
    return FALSE;
  }

  static void on_scale_factor(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->guarded([self] {
      if (!self->window) return;
      const int scale = gtk_widget_get_scale_factor(self->window);
      if (scale == self->last_scale) return;
      // Stored before anything is converted, so a listener that asks for sizes during the event
      // below already gets them at the new scale.
      self->last_scale = scale;
      gint width = 0;
      gint height = 0;
      gtk_window_get_size(GTK_WINDOW(self->window), &width, &height);
      // The logical size usually stays the same here while the physical one changes: 800 by 600
      // becomes 1600 by 1200 at scale 2. Recording it now keeps the next configure event from
      // reporting the same change as a resize.
      self->last_size = {to_physical(width, scale), to_physical(height, scale)};
      self->emit(WindowScaleFactorChanged{static_cast<double>(scale), self->last_size});
    });
  }

  static void on_desktop_theme(GObject*, GParamSpec*, gpointer data) {
    on_desktop_theme_changed(static_cast<Impl*>(data));
  }

  // The common path for the GTK settings signals and the portal's callback. One desktop change can
  // arrive through several of them; comparing with the stored theme makes it a single event.
  static void on_desktop_theme_changed(Impl* self) {
    self->guarded([self] {
      if (self->forced_theme || !self->window) return;
      const Theme theme = self->desktop_theme();
      if (theme == self->theme) return;
      self->theme = theme;
      self->emit(WindowThemeChanged{theme});
    });
  }
};

namespace {

// Null when the display has no monitor at all. The caller then assumes a scale of 1 and leaves out
// the work area fitting and centring.
GdkMonitor* primary_monitor(GdkDisplay* display) {
  if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
  return gdk_display_get_monitor(display, 0);
}

// The window's web view; without one, what fills the window under its menu bar.
GtkWidget* page_widget(GtkWindow* window) {
  if (WebKitWebView* view = gtk::find_web_view(GTK_WIDGET(window))) return GTK_WIDGET(view);
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  // Without a box there is no menu bar to step over, so the child itself, or null for an empty
  // window, is the answer.
  if (!child || !GTK_IS_BOX(child)) return child;
  GtkWidget* content = nullptr;
  // GTK returns a new list of borrowed children: the list has to be freed, the widgets must not
  // be.
  const glib::list parts(gtk_container_get_children(GTK_CONTAINER(child)));
  for (GList* part = parts.get(); part; part = part->next) {
    // The loop does not stop at a match, so the last visible child that is no menu bar wins. If
    // there is none, the whole box is returned.
    if (!GTK_IS_MENU_BAR(part->data) && gtk_widget_get_visible(GTK_WIDGET(part->data)))
      content = GTK_WIDGET(part->data);
  }
  return content ? content : child;
}

// Frame rectangle in physical pixels, or an empty one once the window is destroyed or while it is
// not realized. It uses the GdkWindow's current scale, not last_scale.
PhysicalRect frame_of(GtkWidget* window) {
  GdkWindow* gdk = window ? gtk_widget_get_window(window) : nullptr;
  if (!gdk) return {};
  GdkRectangle extents{};
  gdk_window_get_frame_extents(gdk, &extents);
  return gtk::scaled(extents, gdk_window_get_scale_factor(gdk));
}

}  // namespace

// The order matters: sizes and theme are settled before the handlers are connected, and the
// handlers are in place before the window is shown, so the first map and configure events reach
// them.
result<std::unique_ptr<WindowHost>> WindowHost::create(EventLoop& loop, const WindowOptions& options) {
  GdkDisplay* display = gdk_display_get_default();
  // Checked before any widget is made, because creating a GTK window needs an open display.
  if (!display) return fail("no display is open");

  auto impl = std::make_unique<Impl>();
  impl->loop = &loop;
  impl->label = options.label;
  impl->settings = gtk_settings_get_default();
  impl->forced_theme = options.theme;

  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  impl->window = widget;
  gtk_window_set_title(window, options.title.c_str());
  gtk_window_set_decorated(window, options.decorations ? TRUE : FALSE);
  // The pixel data must be exactly four bytes per pixel, so 32 by 32 needs 4096 bytes. Otherwise
  // the window simply gets no icon. Widening to size_t first keeps the product from overflowing in
  // a narrower type.
  if (options.icon && options.icon->width > 0 && options.icon->height > 0 &&
      options.icon->rgba.size() == std::size_t{options.icon->width} * options.icon->height * 4) {
    // The pixbuf reads the caller's pixels in place; a copy keeps them alive as long as it lives.
    const glib::bytes pixels(g_bytes_new(options.icon->rgba.data(), options.icon->rgba.size()));
    const glib::object<GdkPixbuf> icon(
        gdk_pixbuf_new_from_bytes(pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(options.icon->width),
                                  static_cast<int>(options.icon->height), static_cast<int>(options.icon->width * 4)));
    // The window takes its own reference to the icon, so the local one may go at the end of this
    // block.
    gtk_window_set_icon(window, icon.get());
  }

  GdkMonitor* monitor = primary_monitor(display);
  // The window is not on any monitor yet, so the primary one's scale stands in until
  // on_scale_factor reports another.
  impl->last_scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  const int scale = impl->last_scale;

  // A window larger than the work area would reach off the screen, and a minimum larger than
  // it could never be undone, not even by maximizing: both shrink to fit, keeping their aspect.
  // GDK's sizes and work area are logical pixels; the frame comes later (on_map).
  impl->configured_inner = {options.width, options.height};
  impl->configured_limits = {options.min_width, options.min_height, options.max_width, options.max_height};
  // A position counts only when both coordinates are given: x alone together with center still
  // centres the window.
  impl->centred = options.center && !(options.x && options.y);
  // Without a monitor only the configured limits bound the size; with one, the work area does as
  // well and this value is replaced.
  FittedWindowSize fitted{clamp_inner_size(impl->configured_inner, impl->configured_limits), impl->configured_limits};
  GdkRectangle area{};
  if (monitor) {
    gdk_monitor_get_workarea(monitor, &area);
    fitted = fit_to_work_area({{area.x, area.y}, {area.width, area.height}}, impl->configured_inner,
                              impl->configured_limits, 1.0, FrameInsets{});
  }
  const double width = fitted.inner.width;
  const double height = fitted.inner.height;
  gtk_window_set_default_size(window, static_cast<gint>(std::lround(width)), static_cast<gint>(std::lround(height)));
  impl->apply_limits(fitted.limits);
  gtk_window_set_resizable(window, options.resizable ? TRUE : FALSE);

  const PhysicalSize physical_size{to_physical(width, scale), to_physical(height, scale)};

  // The options' coordinates are logical pixels, which gtk_window_move takes directly, so no scale
  // is applied.
  if (options.x && options.y) {
    gtk_window_move(window, static_cast<gint>(std::lround(*options.x)), static_cast<gint>(std::lround(*options.y)));
  } else if (options.center && monitor) {
    // GDK reports the work area in logical pixels; centring itself is done in physical ones.
    const PhysicalRect physical_area{{area.x * scale, area.y * scale}, {area.width * scale, area.height * scale}};
    const PhysicalPosition position = centred_position(physical_area, physical_size);
    // Back to logical pixels for GTK. At scale 2, a work area of 1920 by 1053 at 0, 27 and a
    // window of 800 by 600 centre at 1120, 507 physical, which becomes 560, 253.
    gtk_window_move(window, position.x / scale, position.y / scale);
  }

  // Other hosts share this settings object, so those following the desktop get a change signal
  // from the write below. This window's handlers are not connected yet, and forced_theme makes
  // them ignore later changes.
  if (options.theme) {
    // GTK has no per-window colour scheme; the preference is process-wide.
    g_object_set(impl->settings, "gtk-application-prefer-dark-theme", *options.theme == Theme::dark, nullptr);
    impl->theme = *options.theme;
  } else {
    impl->portal =
        std::make_unique<detail::PortalColorScheme>([self = impl.get()] { Impl::on_desktop_theme_changed(self); });
    // Read after the portal exists, because desktop_theme asks it first. This is the starting
    // value, so no event is emitted.
    impl->theme = impl->desktop_theme();
  }

  // Stays valid when the unique_ptr is moved into the WindowHost below, since the Impl itself does
  // not move.
  Impl* self = impl.get();
  g_signal_connect(widget, "delete-event", G_CALLBACK(&Impl::on_delete), self);
  g_signal_connect(widget, "destroy", G_CALLBACK(&Impl::on_destroy), self);
  g_signal_connect(widget, "configure-event", G_CALLBACK(&Impl::on_configure), self);
  g_signal_connect(widget, "map-event", G_CALLBACK(&Impl::on_map), self);
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(&Impl::on_focus), self);
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(&Impl::on_focus), self);
  g_signal_connect(widget, "notify::scale-factor", G_CALLBACK(&Impl::on_scale_factor), self);
  impl->settings_handlers.push_back(g_signal_connect(impl->settings, "notify::gtk-application-prefer-dark-theme",
                                                     G_CALLBACK(&Impl::on_desktop_theme), self));
  impl->settings_handlers.push_back(
      g_signal_connect(impl->settings, "notify::gtk-theme-name", G_CALLBACK(&Impl::on_desktop_theme), self));

  // Set before showing, so the first configure event is reported as a resize only if the window
  // manager chose another size.
  impl->last_size = physical_size;
  // Has to be set before the window is mapped, as it is looked at when that happens.
  if (!options.focus) gtk_window_set_focus_on_map(window, FALSE);
  if (options.visible) {
    gtk_widget_show_all(widget);
    if (options.focus) gtk_window_present(window);
  } else {
    // Creates the native window without mapping it, so a hidden window has a GdkWindow too.
    // Fitting the frame waits for the first real map.
    gtk_widget_realize(widget);
  }
  // Needs the GdkWindow that showing or realizing has just created.
  impl->last_position = impl->outer_position();

  return std::unique_ptr<WindowHost>(new WindowHost(std::move(impl)));
}

WindowHost::WindowHost(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

// Handlers are removed and the pointer cleared before the widget is destroyed, so no callback
// reaches the dying Impl and listeners get no WindowDestroyed from here.
WindowHost::~WindowHost() {
  m_impl->disconnect_settings();
  if (GtkWidget* window = std::exchange(m_impl->window, nullptr)) {
    g_signal_handlers_disconnect_by_data(window, m_impl.get());
    gtk_widget_destroy(window);
  }
}

const std::string& WindowHost::label() const { return m_impl->label; }

std::string WindowHost::title() const {
  if (!m_impl->window) return {};
  const gchar* title = gtk_window_get_title(GTK_WINDOW(m_impl->window));
  return title ? title : "";
}

double WindowHost::scale_factor() const { return static_cast<double>(m_impl->last_scale); }

// Asks GTK for the current size rather than returning last_size, so it can be ahead of the last
// resize event.
PhysicalSize WindowHost::inner_size() const {
  if (!m_impl->window) return {};
  gint width = 0;
  gint height = 0;
  gtk_window_get_size(GTK_WINDOW(m_impl->window), &width, &height);
  return {to_physical(width, m_impl->last_scale), to_physical(height, m_impl->last_scale)};
}

// The client area's corner, inside the frame, unlike outer_position. It stays at the origin until
// the window is realized.
PhysicalPosition WindowHost::inner_position() const {
  if (!m_impl->window) return {};
  gint x = 0;
  gint y = 0;
  if (GdkWindow* gdk = gtk_widget_get_window(m_impl->window)) gdk_window_get_origin(gdk, &x, &y);
  return {to_physical(x, m_impl->last_scale), to_physical(y, m_impl->last_scale)};
}

PhysicalSize WindowHost::outer_size() const { return frame_of(m_impl->window).size; }

PhysicalPosition WindowHost::outer_position() const { return frame_of(m_impl->window).position; }

PhysicalRect WindowHost::webview_bounds() const {
  GtkWidget* window = m_impl->window;
  GtkWidget* page = window ? page_widget(GTK_WINDOW(window)) : nullptr;
  // A page that is not realized has no place in the window yet, so the base class's answer is
  // used.
  if (!page || !gtk_widget_get_realized(page)) return WindowView::webview_bounds();
  gint x = 0;
  gint y = 0;
  // Widget coordinates of the window are those of its client area.
  if (!gtk_widget_translate_coordinates(page, window, 0, 0, &x, &y)) return WindowView::webview_bounds();
  const int scale = gtk_widget_get_scale_factor(window);
  return gtk::scaled(GdkRectangle{x, y, gtk_widget_get_allocated_width(page), gtk_widget_get_allocated_height(page)},
                     scale);
}

WindowFlags WindowHost::flags() const {
  WindowFlags flags;
  if (!m_impl->window) return flags;
  GtkWindow* window = GTK_WINDOW(m_impl->window);
  GdkWindow* gdk = gtk_widget_get_window(m_impl->window);
  // Before the window is realized the state is empty, so fullscreen, minimized, maximized and
  // always_on_top come out false. The remaining flags are asked of GTK or derived.
  const GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
  flags.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  flags.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  flags.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  flags.always_on_top = (state & GDK_WINDOW_STATE_ABOVE) != 0;
  flags.focused = gtk_window_is_active(window) != FALSE;
  flags.decorated = gtk_window_get_decorated(window) != FALSE;
  flags.resizable = gtk_window_get_resizable(window) != FALSE;
  // GTK has no separate window setting for maximizing or minimizing, so the first follows
  // resizable and the second is constant.
  flags.maximizable = flags.resizable;
  flags.minimizable = true;
  flags.closable = gtk_window_get_deletable(window) != FALSE;
  flags.visible = gtk_widget_get_visible(m_impl->window) != FALSE;
  flags.enabled = gtk_widget_get_sensitive(m_impl->window) != FALSE;
  return flags;
}

Theme WindowHost::theme() const { return m_impl->theme; }

bool WindowHost::is_destroyed() const { return m_impl->window == nullptr; }

WindowHost::ListenerId WindowHost::add_listener(Listener listener) {
  return m_impl->listeners.add(std::move(listener));
}

void WindowHost::remove_listener(ListenerId id) { m_impl->listeners.remove(id); }

void WindowHost::set_close_guard(CloseGuard guard) { m_impl->listeners.set_close_guard(std::move(guard)); }

// Takes the same route to listeners as GTK's focus signals. A throwing listener is reported to the
// loop, not to the caller.
void WindowHost::report_focus(bool focused) {
  if (m_impl->window) m_impl->guarded([this, focused] { m_impl->listeners.emit_focus(focused); });
}

// Can be vetoed just like the close button. It is not guarded, so an exception from a listener
// reaches the caller.
void WindowHost::request_close() {
  if (m_impl->window) m_impl->handle_close_request();
}

// Asks for the veto without emitting WindowCloseRequested or closing anything.
bool WindowHost::close_would_be_held() const { return m_impl->window && m_impl->listeners.close_vetoed(); }

void WindowHost::bring_to_front() {
  if (!m_impl->window) return;
  // Present maps, deiconifies, raises and focuses; with the current time a window manager's
  // focus-stealing rules see the request as the user's own (it follows a second start).
  gtk_window_present_with_time(GTK_WINDOW(m_impl->window), GDK_CURRENT_TIME);
}

// The window manager carries out the change, so flags() may show the old state for a moment after
// the call.
void WindowHost::toggle_maximize() {
  if (!m_impl->window) return;
  GtkWindow* window = GTK_WINDOW(m_impl->window);
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

result<void> WindowHost::start_dragging() {
  GdkDevice* pointer = gtk::pointer_device();
  GdkWindow* gdk = m_impl->window ? gtk_widget_get_window(m_impl->window) : nullptr;
  if (!pointer || !gdk) return fail("the window cannot be dragged");
  GdkModifierType mask{};
  gdk_device_get_state(pointer, gdk_get_default_root_window(), nullptr, &mask);
  // The window manager ends a move when the button is released; begun with none held, the window
  // could stick to the pointer. The check is for the first button, the one named in the drag
  // request below.
  if ((mask & GDK_BUTTON1_MASK) == 0) return fail("no mouse button is held down");
  gint x = 0;
  gint y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // The coordinates are relative to the root window, as GTK expects. Outside event handling the
  // time is GDK_CURRENT_TIME.
  gtk_window_begin_move_drag(GTK_WINDOW(m_impl->window), 1, x, y, gtk_get_current_event_time());
  return {};
}

// Skips the close request and any veto. on_destroy then clears the pointer and emits
// WindowDestroyed, so a second call does nothing.
void WindowHost::destroy() {
  if (m_impl->window) gtk_widget_destroy(m_impl->window);
}

// The pointer is borrowed and goes stale when the window is destroyed; from then on this returns
// null.
GtkWindow* gtk::native_window(const WindowHost& window) {
  GtkWidget* widget = window.impl().window;
  return widget ? GTK_WINDOW(widget) : nullptr;
}

}  // namespace quillbox::host
