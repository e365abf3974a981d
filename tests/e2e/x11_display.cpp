// SPDX-License-Identifier: MIT
#include "x11_display.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "child_process.hpp"

namespace quillbox::e2e {
namespace {

// Windows may vanish between listing and reading them; such errors are expected here.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

// Returns nullopt when the property is absent, which lets title() fall back to the older name.
// UTF8_STRING has format 8, so `count` is the length in bytes.
std::optional<std::string> utf8_property(Display* display, Window window, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, name, False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  // The length argument counts 32-bit units, so 1024 reads at most 4096 bytes and a longer text is
  // cut there. A missing property still returns Success, only with null data, which is why both
  // are tested.
  if (XGetWindowProperty(display, window, property, 0, 1024, False, utf8, &type, &format, &count, &after, &data) !=
          Success ||
      !data) {
    return std::nullopt;
  }
  // The text is copied using the returned count before XFree releases Xlib's buffer.
  std::string text(reinterpret_cast<const char*>(data), count);
  XFree(data);
  return text;
}

// Gives nullopt for a window that carries no process id, so a search restricted to a pid rejects
// such a window rather than guessing.
std::optional<pid_t> window_pid(Display* display, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, "_NET_WM_PID", False);
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
          Success ||
      !data) {
    return std::nullopt;
  }
  std::optional<pid_t> pid;
  // Xlib delivers format-32 items as an array of long, even where long is 64 bits wide, so the
  // value is read through unsigned long and not a 32-bit type. A property of another type comes
  // back with zero items and leaves `pid` empty.
  if (count == 1 && format == 32) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  XFree(data);
  return pid;
}

}  // namespace

X11Display::X11Display(const std::string& name) {
  m_display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  // The handler applies to the whole process, not just this connection. Xlib's default one exits
  // the program on a protocol error such as BadWindow.
  if (m_display) XSetErrorHandler(&ignore_errors);
}

X11Display::~X11Display() {
  if (m_display) XCloseDisplay(m_display);
}

// These macros read the screen record Xlib filled in when connecting, without asking the server.
// They dereference m_display, so ok() must hold first.
int X11Display::screen_width() const { return DisplayWidth(m_display, DefaultScreen(m_display)); }
int X11Display::screen_height() const { return DisplayHeight(m_display, DefaultScreen(m_display)); }

// Walks the tree from the root, parents before their children and siblings from the bottom of the
// stack up, and the result keeps that order. A window whose title matches is not searched further,
// whether or not its pid fits.
std::vector<unsigned long> X11Display::find_windows(const std::string& wanted, std::optional<pid_t> pid) {
  std::vector<unsigned long> found;
  XSync(m_display, False);
  // Depth 0 is the root; clients sit at depth 1 without a window manager and below a frame
  // (depth 2 or 3) with one.
  auto visit = [&](auto& self, Window window, int depth) -> void {
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window that vanished since it was listed makes the query fail; only its own branch is
    // dropped.
    if (!XQueryTree(m_display, window, &root_return, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes{};
      // A window is viewable only if all its ancestors are mapped, so skipping the whole branch
      // under an unviewable one loses no candidate.
      if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      if (title(children[i]) == wanted) {
        // Compares two optionals: a window without a pid yields nullopt, which never equals a
        // requested pid.
        if (!pid || window_pid(m_display, children[i]) == pid) found.push_back(children[i]);
        continue;
      }
      // Recursion stops at 3, but each visit tests the children of its window, so titles are
      // compared down to depth 4.
      if (depth < 3) self(self, children[i], depth + 1);
    }
    if (children) XFree(children);
  };
  visit(visit, DefaultRootWindow(m_display), 0);
  return found;
}

// Repeats the full search until it finds something. With several matches the first in tree order
// wins, which among siblings is the lowest in the stack.
std::optional<unsigned long> X11Display::wait_for_window(const std::string& wanted, std::optional<pid_t> pid,
                                                         std::chrono::milliseconds timeout) {
  std::optional<unsigned long> window;
  wait_until(
      [&] {
        // The match is kept in `window`, so the result comes from there and stays empty if no
        // search succeeds.
        const auto windows = find_windows(wanted, pid);
        if (!windows.empty()) window = windows.front();
        return window.has_value();
      },
      timeout);
  return window;
}

// Prefers the UTF-8 name and falls back to the older WM_NAME that XFetchName reads. A window with
// neither yields an empty string.
std::string X11Display::title(unsigned long window) {
  if (auto name = utf8_property(m_display, window, "_NET_WM_NAME")) return *name;
  char* name = nullptr;
  std::string text;
  if (XFetchName(m_display, window, &name) && name) {
    text = name;
    XFree(name);
  }
  return text;
}

std::optional<XGeometry> X11Display::geometry(unsigned long window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(m_display, window, &attributes)) return std::nullopt;
  int x = 0;
  int y = 0;
  Window child = 0;
  // The x and y in the attributes are relative to the parent, which may be a window manager's
  // frame, so the client's own origin is translated to the root. A borderless client at (4, 24) in
  // a frame whose interior starts at (100, 50) gives (104, 74).
  XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
  return XGeometry{x, y, attributes.width, attributes.height};
}

std::optional<XMinSize> X11Display::min_size(unsigned long window) {
  XSizeHints hints{};
  long supplied = 0;
  // The minimum fields mean something only when PMinSize is set; hints without that flag count as
  // no minimum.
  if (!XGetWMNormalHints(m_display, window, &hints, &supplied) || !(hints.flags & PMinSize)) return std::nullopt;
  return XMinSize{hints.min_width, hints.min_height};
}

// Only asks: the program receives the message and decides whether to close, so the window may
// still exist when this returns.
void X11Display::request_close(unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever events that client selected.
  XSendEvent(m_display, window, False, NoEventMask, &event);
  // Pushes the request out of Xlib's buffer without waiting for a reply; otherwise it could sit
  // there until a later call.
  XFlush(m_display);
}

}  // namespace quillbox::e2e

namespace quillbox::e2e {

bool X11Display::has_window_manager() {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
  XSync(m_display, False);
  if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), property, 0, 1, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) != Success ||
      !data) {
    return false;
  }
  XFree(data);
  return count == 1;
}

// Needs both atoms in the state list: a window maximized only vertically gives false, as does one
// with no state property.
bool X11Display::is_maximized(unsigned long window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(m_display, "_NET_WM_STATE", False);
  XSync(m_display, False);
  if (XGetWindowProperty(m_display, window, property, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) !=
          Success ||
      !data) {
    return false;
  }
  const Atom vertical = XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  const Atom horizontal = XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  bool has_vertical = false;
  bool has_horizontal = false;
  const auto* atoms = reinterpret_cast<const unsigned long*>(data);
  for (unsigned long i = 0; i < count; ++i) {
    has_vertical = has_vertical || atoms[i] == vertical;
    has_horizontal = has_horizontal || atoms[i] == horizontal;
  }
  XFree(data);
  return has_vertical && has_horizontal;
}

// Unmanaged, the window is mapped and focused directly. Managed, the map request goes to the
// window manager, so the window may not be visible or active yet on return and the caller has to
// wait for that.
unsigned long X11Display::cover_screen(bool managed) {
  const Window root = DefaultRootWindow(m_display);
  // Override-redirect: placed as asked, with no window manager in between.
  XSetWindowAttributes attributes{};
  attributes.override_redirect = managed ? False : True;
  attributes.background_pixel = BlackPixel(m_display, DefaultScreen(m_display));
  const Window cover = XCreateWindow(m_display, root, 0, 0, static_cast<unsigned>(screen_width()),
                                     static_cast<unsigned>(screen_height()), 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(m_display, cover);
  XSync(m_display, False);
  if (managed) return cover;  // the window manager activates it
  // RevertToParent passes the focus to the root if the cover stops being viewable.
  XSetInputFocus(m_display, cover, RevertToParent, CurrentTime);
  XSync(m_display, False);
  return cover;
}

// XQueryTree lists children bottom to top and the filter keeps that order. Under a reparenting
// window manager these are frames, so their ids differ from the client ids find_windows() returns.
std::vector<unsigned long> X11Display::stacking_order() {
  Window root_return = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<unsigned long> order;
  XSync(m_display, False);
  if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root_return, &parent, &children, &count)) return order;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable)
      order.push_back(children[i]);
  }
  if (children) XFree(children);
  return order;
}

unsigned long X11Display::active_window() {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  XSync(m_display, False);
  if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False),
                         0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) != Success ||
      !data) {
    return 0;
  }
  const unsigned long active = count == 1 ? *reinterpret_cast<unsigned long*>(data) : 0;
  XFree(data);
  return active;
}

unsigned long X11Display::input_focus() {
  Window focus = 0;
  int revert = 0;
  XSync(m_display, False);
  XGetInputFocus(m_display, &focus, &revert);
  // X reports either a window, None or PointerRoot, where focus follows the pointer. The last two
  // both become 0.
  return focus == PointerRoot ? 0 : focus;
}

std::vector<XGeometry> X11Display::popup_menus() {
  std::vector<XGeometry> found;
  XSync(m_display, False);
  const Atom window_type = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False);
  const Atom popup_menu = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
  Window root_return = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root_return, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_display, children[i], window_type, 0, 16, False, XA_ATOM, &type, &format, &items, &after,
                           &data) != Success ||
        !data) {
      continue;
    }
    bool is_menu = false;
    const auto* atoms = reinterpret_cast<const unsigned long*>(data);
    // A window may list several types in order of preference; a popup menu anywhere among the
    // first 16 counts.
    for (unsigned long k = 0; k < items; ++k) is_menu = is_menu || atoms[k] == popup_menu;
    XFree(data);
    // These windows are direct children of the root, so the attributes' position is already
    // root-relative and needs no translation as in geometry().
    if (is_menu) found.push_back(XGeometry{attributes.x, attributes.y, attributes.width, attributes.height});
  }
  if (children) XFree(children);
  return found;
}

bool X11Display::grab_pointer() {
  const int status = XGrabPointer(m_display, DefaultRootWindow(m_display), False, ButtonPressMask | ButtonReleaseMask,
                                  GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  XSync(m_display, False);
  return status == GrabSuccess;
}

// The sync makes sure the server has released the pointer before this returns, so another client
// can grab it straight away.
void X11Display::ungrab_pointer() {
  XUngrabPointer(m_display, CurrentTime);
  XSync(m_display, False);
}

namespace {

// Up to `wanted` 32-bit CARDINAL items of a property.
std::vector<long> cardinals(Display* display, Window window, const char* name, unsigned long wanted) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, static_cast<long>(wanted), False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) != Success ||
      !data) {
    return values;
  }
  // Format-32 items arrive as longs, so they can be copied directly. A property of another type
  // has zero items and gives an empty vector, which the callers reject by its size.
  if (format == 32) {
    const auto* items = reinterpret_cast<const long*>(data);
    values.assign(items, items + count);
  }
  XFree(data);
  return values;
}

}  // namespace

std::optional<std::array<long, 4>> X11Display::frame_extents(unsigned long window) {
  XSync(m_display, False);
  const std::vector<long> values = cardinals(m_display, window, "_NET_FRAME_EXTENTS", 4);
  if (values.size() != 4) return std::nullopt;
  return std::array<long, 4>{values[0], values[1], values[2], values[3]};
}

std::optional<XGeometry> X11Display::work_area() {
  XSync(m_display, False);
  // The property holds four values per desktop, so with two desktops it has eight and the limit of
  // 4 keeps x, y, width and height of the first.
  const std::vector<long> values = cardinals(m_display, DefaultRootWindow(m_display), "_NET_WORKAREA", 4);
  if (values.size() != 4) return std::nullopt;
  return XGeometry{static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                   static_cast<int>(values[3])};
}

}  // namespace quillbox::e2e
