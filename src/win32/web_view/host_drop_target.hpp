// SPDX-License-Identifier: MIT
#pragma once
// File drops on the web view: an OLE drop target that takes file drags away from the web runtime
// and reports them to a handler instead, and its registration on a window and every window
// inside it (the runtime's own child windows), in place of whatever drop target they had.

#include <windows.h>
#include <ole2.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "host/web_view_options.hpp"

namespace quillbox::host::win32 {

// The file paths a data object carries in the file-drop format (CF_HDROP), UTF-8, in the order of
// the drop; nullopt when it has no file-drop data. Thread: the data object's apartment.
std::optional<std::vector<std::string>> dropped_file_paths(IDataObject* data);

// The effect a file drag is answered with, from the effects the source allows: copy, else link,
// else none. Never move: a source told "moved" may delete the originals, and the host only reads
// the paths.
DWORD file_drop_effect(DWORD allowed) noexcept;

// Reports file drags over a view to a FileDragHandler: enter (paths and position), over
// (position, when it changed), drop (paths and position) and leave. Drags without file-drop data
// are refused (DROPEFFECT_NONE) and not reported. Positions are the view's client coordinates in
// physical pixels. One object may be registered on several windows: a leave followed at once by
// an enter of the same files (the cursor crossing from one of those windows into another) is
// reported as a move, not as a leave and a new drag; a real leave is reported once the thread's
// message queue has been served.
//
// Reference-counted COM object; create() returns it with one reference owned by the caller.
// Thread: UI (OLE calls it on the thread that registered it).
// COM interfaces have no virtual destructor by design: objects end through Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class HostDropTarget final : public IDropTarget {
 public:
  // `view` must outlive the target or its disconnect().
  static HostDropTarget* create(HWND view, FileDragHandler handler);

  // Stops reporting for good and refuses every later drag; for an owner going away while OLE may
  // still hold a reference.
  void disconnect() noexcept;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD key_state, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;

 private:
  HostDropTarget(HWND view, FileDragHandler handler);
  ~HostDropTarget();

  static LRESULT CALLBACK notify_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  PhysicalPosition to_view(POINTL screen) const;
  void report(const FileDragEvent& event);
  void finish_pending_leave();
  void reset() noexcept;

  ULONG m_references = 1;
  HWND m_view;
  HWND m_notify = nullptr;  // message-only window that carries the deferred leave
  FileDragHandler m_handler;
  bool m_in_drag = false;        // the current drag carries files
  bool m_leave_pending = false;  // left; reported unless an enter follows at once
  std::vector<std::string> m_paths;
  std::optional<PhysicalPosition> m_position;  // last reported
};
#pragma GCC diagnostic pop

// One HostDropTarget on a container window and on every window inside it, each in place of the
// drop target it had. Revokes them all when destroyed, or earlier when the container is
// destroyed. Holds OLE initialised on its thread (OleInitialize) for its lifetime.
// Thread: UI, the container's thread; destroy it on that thread.
class HostDropRegistration {
 public:
  // `view`: the web view's window, whose client coordinates the positions use; often the
  // container itself. Fails when OLE cannot be initialised on this thread or the container
  // refuses the target. Child windows that refuse it (e.g. windows of another process) are
  // skipped.
  static quillbox::result<std::unique_ptr<HostDropRegistration>> attach(HWND container, HWND view,
                                                                        FileDragHandler handler);
  ~HostDropRegistration();
  HostDropRegistration(const HostDropRegistration&) = delete;
  HostDropRegistration& operator=(const HostDropRegistration&) = delete;

  // Registers the target on child windows created since the last call (the web runtime creates
  // its windows after the controller exists). Returns how many windows carry the target now.
  std::size_t refresh();

  // The windows carrying the target, the container first.
  const std::vector<HWND>& windows() const noexcept { return m_windows; }
  // The target itself (not a new reference).
  HostDropTarget* target() const noexcept { return m_target; }

 private:
  HostDropRegistration(HWND container, HostDropTarget* target);
  static LRESULT CALLBACK container_subclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                             DWORD_PTR data);
  HRESULT replace_target(HWND window);
  void revoke_all() noexcept;

  HWND m_container;
  HostDropTarget* m_target;  // one reference of ours
  std::vector<HWND> m_windows;
  bool m_subclassed = false;
};

}  // namespace quillbox::host::win32
