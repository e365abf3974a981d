// SPDX-License-Identifier: MIT
#include "win32/web_view/host_drop_target.hpp"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "win32/host/system_error.hpp"
#include "win32/base/wide_text.hpp"

namespace quillbox::host::win32 {
namespace {

// Answers OLE's drag callbacks for a tree of windows and turns them into enter, over, drop and
// leave events for one handler. Attaching registers a single target on the container and its
// descendants; the callbacks then share the drag flags, the paths and the last position. A leave
// is held back by a message posted to a message-only window, so that an enter with the same paths
// can cancel it. Teardown revokes the windows first, then disconnects and releases the target, and
// gives up OLE last.
constexpr wchar_t notify_class_name[] = L"QuillboxDropTargetNotify";
constexpr UINT leave_message = WM_APP + 1;    // on our own message-only window, so no clash
constexpr UINT_PTR subclass_id = 0x51424454;  // "QBDT"

// Keeps OLE initialised on this thread while it lives; balanced even when another part of the
// program initialised COM first (OleInitialize then answers S_FALSE).
class OleScope {
 public:
  OleScope() : m_result(OleInitialize(nullptr)) {}
  ~OleScope() {
    if (SUCCEEDED(m_result)) OleUninitialize();
  }
  OleScope(const OleScope&) = delete;
  OleScope& operator=(const OleScope&) = delete;
  HRESULT result() const noexcept { return m_result; }
  // A failure code makes the destructor skip OleUninitialize; the balancing call then belongs to
  // whoever took OLE over.
  void release() noexcept { m_result = E_FAIL; }

 private:
  HRESULT m_result;
};

}  // namespace

std::optional<std::vector<std::string>> dropped_file_paths(IDataObject* data) {
  if (!data) return std::nullopt;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return std::nullopt;
  std::optional<std::vector<std::string>> paths;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
    const auto drop = static_cast<HDROP>(medium.hGlobal);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    paths.emplace();
    paths->reserve(count);
    for (UINT i = 0; i < count; ++i) {
      // The length leaves out the terminator: for C:\a.txt it is 8, the buffer gets 9, 8 are
      // copied and the resize drops the null.
      const UINT length = DragQueryFileW(drop, i, nullptr, 0);
      std::wstring path(static_cast<std::size_t>(length) + 1, L'\0');
      const UINT copied = DragQueryFileW(drop, i, path.data(), length + 1);
      path.resize(copied);
      // A name that could not be read is left out, so the list can be shorter than count, or empty
      // without being nullopt.
      if (!path.empty()) paths->push_back(base::win32::to_utf8(path));
    }
  }
  // The drop handle belongs to the medium, so the names are copied out before this.
  ReleaseStgMedium(&medium);
  return paths;
}

// The order of the tests decides: copy and link together give copy, link and move give link, move
// alone gives none.
DWORD file_drop_effect(DWORD allowed) noexcept {
  if (allowed & DROPEFFECT_COPY) return DROPEFFECT_COPY;
  if (allowed & DROPEFFECT_LINK) return DROPEFFECT_LINK;
  return DROPEFFECT_NONE;
}

HostDropTarget* HostDropTarget::create(HWND view, FileDragHandler handler) {
  return new HostDropTarget(view, std::move(handler));
}

HostDropTarget::HostDropTarget(HWND view, FileDragHandler handler) : m_view(view), m_handler(std::move(handler)) {
  // The class is registered once, by the first target. If the class or the window cannot be made,
  // m_notify stays null and DragLeave reports without waiting.
  static const ATOM notify_class = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = &HostDropTarget::notify_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = notify_class_name;
    return RegisterClassExW(&window_class);
  }();
  if (notify_class) {
    m_notify = CreateWindowExW(0, notify_class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  }
  if (m_notify) SetWindowLongPtrW(m_notify, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

HostDropTarget::~HostDropTarget() {
  if (m_notify) DestroyWindow(m_notify);
}

void HostDropTarget::disconnect() noexcept {
  // Without a handler DragEnter and Drop no longer read the data object, which is how later drags
  // come to be refused.
  m_handler = nullptr;
  reset();
  if (m_notify) {
    DestroyWindow(m_notify);
    m_notify = nullptr;
  }
}

HRESULT HostDropTarget::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
    *object = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG HostDropTarget::AddRef() { return ++m_references; }

ULONG HostDropTarget::Release() {
  // Kept in a local, because the member is gone once the object has deleted itself.
  const ULONG left = --m_references;
  if (left == 0) delete this;
  return left;
}

LRESULT CALLBACK HostDropTarget::notify_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == leave_message) {
    if (auto* self = reinterpret_cast<HostDropTarget*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
      self->finish_pending_leave();
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

PhysicalPosition HostDropTarget::to_view(POINTL screen) const {
  // The process is DPI aware, so screen and client coordinates are physical pixels already.
  POINT point{screen.x, screen.y};
  ScreenToClient(m_view, &point);
  return {static_cast<std::int32_t>(point.x), static_cast<std::int32_t>(point.y)};
}

void HostDropTarget::report(const FileDragEvent& event) {
  if (!m_handler) return;
  // The handler may let go of the last outside reference (e.g. by closing the window).
  AddRef();
  m_handler(event);
  Release();
}

void HostDropTarget::reset() noexcept {
  m_in_drag = false;
  m_leave_pending = false;
  m_paths.clear();
  m_position.reset();
}

void HostDropTarget::finish_pending_leave() {
  // The posted message still arrives after an enter cancelled the leave or another call reported
  // it; the cleared flag then makes it do nothing.
  if (!m_leave_pending) return;
  reset();
  report({FileDragEvent::Kind::leave, {}, {}});
}

HRESULT HostDropTarget::DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  auto paths = m_handler ? dropped_file_paths(data) : std::nullopt;
  // m_paths survives a pending leave for this comparison; reset would have cleared it.
  if (m_leave_pending && paths && *paths == m_paths) {
    // The same drag crossing into another window that carries this target: it goes on.
    m_leave_pending = false;
    // DragOver refuses while a leave is pending, so the flag had to be cleared first. It reports
    // only if the position differs from the last one.
    return DragOver(0, point, effect);
  }
  // A different drag begins: the handler hears the old leave before the new enter.
  finish_pending_leave();
  reset();
  if (!paths) {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  m_in_drag = true;
  m_paths = std::move(*paths);
  m_position = to_view(point);
  *effect = file_drop_effect(*effect);
  // The effect is already decided from what the source allows; the handler has no say in it.
  report({FileDragEvent::Kind::enter, m_paths, *m_position});
  return S_OK;
}

HRESULT HostDropTarget::DragOver(DWORD, POINTL point, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  if (!m_in_drag || m_leave_pending) {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  *effect = file_drop_effect(*effect);
  // OLE repeats DragOver while the mouse rests; the page hears only of actual moves.
  const PhysicalPosition position = to_view(point);
  // An unset position differs from any value. Resting at (10, 20) reports nothing more, moving to
  // (11, 20) does.
  if (m_position != position) {
    m_position = position;
    report({FileDragEvent::Kind::over, {}, position});
  }
  return S_OK;
}

HRESULT HostDropTarget::DragLeave() {
  // A refused drag was never reported, so its leave is not either; a second leave adds nothing to
  // one that is pending.
  if (!m_in_drag || m_leave_pending) return S_OK;
  m_leave_pending = true;
  // Wait and see whether an enter of another of our windows follows; without the window to
  // carry the wait, report at once.
  if (!m_notify || !PostMessageW(m_notify, leave_message, 0, 0)) finish_pending_leave();
  return S_OK;
}

HRESULT HostDropTarget::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  std::vector<std::string> paths;
  if (m_in_drag && !m_leave_pending) {
    // Taken before the reset below, which clears m_paths.
    paths = std::move(m_paths);
  } else {
    // A drop without a preceding enter of its own: read the files from the drop itself.
    finish_pending_leave();
    auto read = m_handler ? dropped_file_paths(data) : std::nullopt;
    if (!read) {
      reset();
      *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    paths = std::move(*read);
    // The handler gets an enter before the drop here too, as in an ordinary drag.
    report({FileDragEvent::Kind::enter, paths, to_view(point)});
  }
  reset();
  *effect = file_drop_effect(*effect);
  report({FileDragEvent::Kind::drop, std::move(paths), to_view(point)});
  return S_OK;
}

quillbox::result<std::unique_ptr<HostDropRegistration>> HostDropRegistration::attach(HWND container, HWND view,
                                                                                     FileDragHandler handler) {
  if (!IsWindow(container) || !IsWindow(view)) return quillbox::fail("file drops: no such window");
  // Balances OLE on the early returns until the registration exists, whose destructor then does
  // it.
  OleScope ole;
  if (FAILED(ole.result())) {
    return quillbox::fail("file drops: OLE could not be initialised: " +
                          system_error_text(static_cast<std::uint32_t>(ole.result())));
  }
  HostDropTarget* target = HostDropTarget::create(view, std::move(handler));
  std::unique_ptr<HostDropRegistration> registration(new HostDropRegistration(container, target));
  ole.release();  // the registration's own from here on
  // The container goes first, so it heads m_windows. On failure the registration's destructor
  // undoes everything done so far.
  if (const HRESULT registered = registration->replace_target(container); FAILED(registered)) {
    return quillbox::fail("file drops: RegisterDragDrop: " + system_error_text(static_cast<std::uint32_t>(registered)));
  }
  registration->refresh();
  // The raw pointer stays good when the unique_ptr is moved, and the destructor removes the
  // subclass before the object goes.
  registration->m_subclassed = SetWindowSubclass(container, &HostDropRegistration::container_subclass, subclass_id,
                                                 reinterpret_cast<DWORD_PTR>(registration.get())) != FALSE;
  return registration;
}

HostDropRegistration::HostDropRegistration(HWND container, HostDropTarget* target)
    : m_container(container), m_target(target) {}

HostDropRegistration::~HostDropRegistration() {
  if (m_subclassed) RemoveWindowSubclass(m_container, &HostDropRegistration::container_subclass, subclass_id);
  revoke_all();
  // OLE may still hold a reference after our Release, so the target is silenced first.
  m_target->disconnect();
  m_target->Release();
  OleUninitialize();
}

HRESULT HostDropRegistration::replace_target(HWND window) {
  // The runtime's own target (if any) goes, so the page never sees the browser's file drop.
  RevokeDragDrop(window);
  // RegisterDragDrop fails on a window that already has a target, hence the revoke before it.
  const HRESULT registered = RegisterDragDrop(window, m_target);
  // Only windows that accepted are listed, so a child that refused is tried again at the next
  // refresh.
  if (SUCCEEDED(registered)) m_windows.push_back(window);
  return registered;
}

std::size_t HostDropRegistration::refresh() {
  if (m_windows.empty()) return 0;  // the container is gone
  std::vector<HWND> children;
  // Visits descendants at every depth, not just direct children. They are collected first and
  // registered after the enumeration.
  EnumChildWindows(
      m_container,
      [](HWND child, LPARAM found) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  // Windows that were destroyed took their registration with them; forget them.
  std::erase_if(m_windows, [](HWND window) { return !IsWindow(window); });
  for (HWND child : children) {
    if (std::find(m_windows.begin(), m_windows.end(), child) == m_windows.end()) replace_target(child);
  }
  return m_windows.size();
}

// Emptying the list makes a second call harmless and tells refresh that there is nothing left to
// extend.
void HostDropRegistration::revoke_all() noexcept {
  for (HWND window : m_windows) {
    if (IsWindow(window)) RevokeDragDrop(window);
  }
  m_windows.clear();
}

LRESULT CALLBACK HostDropRegistration::container_subclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                                          UINT_PTR, DWORD_PTR data) {
  if (message == WM_DESTROY) {
    // The container's children still exist here, so every registration can still be revoked.
    auto* self = reinterpret_cast<HostDropRegistration*>(data);
    self->revoke_all();
    self->m_target->disconnect();
    RemoveWindowSubclass(window, &HostDropRegistration::container_subclass, subclass_id);
    // The destructor may run much later; it then skips the subclass and only lets go of the target
    // and OLE.
    self->m_subclassed = false;
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace quillbox::host::win32
