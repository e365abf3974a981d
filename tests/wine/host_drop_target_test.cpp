// SPDX-License-Identifier: MIT
// The OLE drop target of the web view on real windows (Wine's X11 driver under Xvfb), driven the
// way OLE drives it during a drag, with data objects built here.
#include "win32/web_view/host_drop_target.hpp"

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win32/base/wide_text.hpp"

namespace quillbox::host::win32 {
namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// A data object offering one format: file-drop data for `paths`, or plain text.
class FakeDataObject final : public IDataObject {
 public:
  // Lays out the global memory block of a CF_HDROP: the DROPFILES header, then each path with its
  // terminator, then one more null. For the paths "a" and "bc" the list is a, 0, b, c, 0, 0: six
  // wchar_t, or 12 bytes after the header. The caller receives the one reference the object starts
  // with.
  static FakeDataObject* files(const std::vector<std::wstring>& paths) {
    std::wstring list;
    for (const auto& path : paths) list += path + L'\0';
    // The empty string that ends the list; without it a reader would look for another path beyond
    // the block.
    list += L'\0';
    std::vector<char> bytes(sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    DROPFILES header{};
    // The offset in bytes from the start of the header to the first path, so it must match where
    // the list is copied below.
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    std::memcpy(bytes.data(), &header, sizeof(header));
    std::memcpy(bytes.data() + sizeof(header), list.data(), list.size() * sizeof(wchar_t));
    return new FakeDataObject(CF_HDROP, std::move(bytes));
  }
  static FakeDataObject* text(const std::wstring& text) {
    // One more character for the terminator, which c_str() supplies to the copy below.
    std::vector<char> bytes((text.size() + 1) * sizeof(wchar_t));
    std::memcpy(bytes.data(), text.c_str(), bytes.size());
    return new FakeDataObject(CF_UNICODETEXT, std::move(bytes));
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
      *object = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because no member may be read once the object has deleted
    // itself.
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
  }

  // Each call hands out a new copy of the bytes. With pUnkForRelease null the receiver owns that
  // memory and frees it with ReleaseStgMedium, so the copy may outlive this object.
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, m_bytes.size());
    if (!memory) return E_OUTOFMEMORY;
    std::memcpy(GlobalLock(memory), m_bytes.data(), m_bytes.size());
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    // tymed is a set of flags: a caller that accepts several media still matches as long as global
    // memory is among them.
    if (!format || format->cfFormat != m_format || !(format->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  FakeDataObject(CLIPFORMAT format, std::vector<char> bytes) : m_format(format), m_bytes(std::move(bytes)) {}
  // Private, so an instance cannot live on the stack or be deleted from outside: it comes from
  // files() or text() and ends in Release().
  ~FakeDataObject() = default;

  ULONG m_references = 1;
  CLIPFORMAT m_format;
  std::vector<char> m_bytes;
};

// Stands in for the web runtime's own drop target; counts its references.
class CountingDropTarget final : public IDropTarget {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
      *object = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }  // lives on the stack
  // The drag methods fail on purpose: the tests use this target for registration and reference
  // counts, and no drag is meant to reach it.
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD*) override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return E_UNEXPECTED; }

  // Starts at one for the variable itself, so a count of 1 means that nobody else, OLE included,
  // holds the target.
  ULONG references = 1;
};

#pragma GCC diagnostic pop

// Owns one reference to a COM object.
template <class T>
struct Owned {
  // Takes over the reference the caller already has, without an AddRef. The pointer must not be
  // null, since the destructor calls Release on it unconditionally.
  explicit Owned(T* object) : pointer(object) {}
  ~Owned() { pointer->Release(); }
  // A copy would release the same single reference a second time.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T* operator->() const { return pointer; }
  T* pointer;
};

// The number of references an object holds right now.
ULONG references(IUnknown* object) {
  // Release returns the count after its decrement, which is the count before this AddRef: 2 goes
  // to 3 and back to 2. The caller must know that somebody holds a reference, or the Release here
  // would destroy the object.
  object->AddRef();
  return object->Release();
}

// The second path has a space, accented letters and Japanese characters, so a conversion through a
// narrow code page would show up as a difference.
const std::vector<std::wstring> dropped = {L"C:\\Users\\test\\report.pdf",
                                           L"C:\\Users\\test\\Dossier \u00e9t\u00e9\\\u65e5\u672c\u8a9e.pdf"};
// The same paths as describe() prints them. The separator "|" cannot occur in a Windows file name,
// so the joined text stays unambiguous.
const std::string dropped_utf8 =
    "C:\\Users\\test\\report.pdf|C:\\Users\\test\\Dossier \u00e9t\u00e9\\\u65e5\u672c\u8a9e.pdf";

// Turns an event into one line that tests can compare: an enter at 10,20 with the paths a and b
// gives "enter 10,20 a|b", a leave without paths just "leave".
std::string describe(const FileDragEvent& event) {
  // Indexed by the numeric value of the kind, so the order here must follow the enumerators of
  // FileDragEvent::Kind.
  static const char* const kinds[] = {"enter", "over", "drop", "leave"};
  std::string text = kinds[static_cast<int>(event.kind)];
  if (event.kind != FileDragEvent::Kind::leave) {
    text += " " + std::to_string(event.position.x) + "," + std::to_string(event.position.y);
  }
  // Paths are printed for whatever kind carries them, so an "over" that unexpectedly brought paths
  // would fail the comparisons.
  if (!event.paths.empty()) {
    text += " ";
    for (std::size_t i = 0; i < event.paths.size(); ++i) text += (i ? "|" : "") + event.paths[i];
  }
  return text;
}

// Handles what is waiting for this thread's windows and returns without blocking. The tests use it
// as the moment at which a postponed leave may be reported.
void serve_queue() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

TEST(DroppedFilePaths, ReadsEveryPathOfTheFileDropAsUtf8) {
  Owned data(FakeDataObject::files(dropped));
  const auto paths = dropped_file_paths(data.pointer);
  ASSERT_TRUE(paths.has_value());
  EXPECT_EQ(*paths, (std::vector<std::string>{base::win32::to_utf8(dropped[0]), base::win32::to_utf8(dropped[1])}));
  // Compared with a literal as well, so the check does not rest on to_utf8 alone, which also
  // produced the expected values above.
  EXPECT_EQ((*paths)[1], "C:\\Users\\test\\Dossier \u00e9t\u00e9\\\u65e5\u672c\u8a9e.pdf");

  // The text looks like a path, but the format offered decides, not the content.
  Owned text(FakeDataObject::text(L"C:\\not\\a\\file\\drop.txt"));
  EXPECT_FALSE(dropped_file_paths(text.pointer).has_value());
  EXPECT_FALSE(dropped_file_paths(nullptr).has_value());
}

TEST(FileDropEffect, CopiesOrLinksButNeverMoves) {
  // Each pair holds the effects the source allows and the one expected. Copy wins where it is
  // allowed, link comes next, and move alone yields none: with a move the source could remove its
  // file after the drop.
  const std::pair<DWORD, DWORD> cases[] = {
      {DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_COPY},
      {DROPEFFECT_COPY, DROPEFFECT_COPY},
      {DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_LINK},
      {DROPEFFECT_MOVE, DROPEFFECT_NONE},
      {DROPEFFECT_NONE, DROPEFFECT_NONE},
  };
  for (const auto& [allowed, effect] : cases) {
    SCOPED_TRACE(allowed);
    EXPECT_EQ(file_drop_effect(allowed), effect);
  }
}

constexpr wchar_t test_class[] = L"QuillboxDropTargetTest";

// Gives each test a container window, a view in it and an inner window in the view, on a thread
// with OLE initialized. Tests call attach() themselves, so that they can prepare the windows
// first, and then call the target's methods directly in place of OLE.
class HostDropTargetOnWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registering drop targets needs OLE on this thread. TearDown balances this call, after the
    // registration and the windows are gone.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = test_class;
    // The result is not checked: the class stays registered between tests, so from the second test
    // on this call fails and the windows use the earlier registration.
    RegisterClassExW(&window_class);
    container = CreateWindowExW(0, test_class, L"Drop test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 400,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Only a missing display skips the test. If a display is named and the window still cannot be
    // made, the assertion below fails.
    if (!container && !std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_NE(container, nullptr);
    // The web view inside the window, and a window of the runtime inside that.
    view = CreateWindowExW(0, test_class, L"", WS_CHILD | WS_VISIBLE, 40, 30, 300, 200, container, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    inner = CreateWindowExW(0, test_class, L"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, view, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(inner, nullptr);
    serve_queue();
  }

  void TearDown() override {
    // The targets are revoked while their windows still exist and OLE is still initialized.
    registration.reset();
    // A test may have destroyed the container already, and after a skipped SetUp there is none.
    // Destroying it takes the view and the inner window along.
    if (container && IsWindow(container)) DestroyWindow(container);
    serve_queue();
    OleUninitialize();
  }

  void attach() {
    // The callback writes into this fixture's events, so the registration must not outlive them;
    // TearDown drops it first.
    auto attached = HostDropRegistration::attach(
        container, view, [this](const FileDragEvent& event) { events.push_back(describe(event)); });
    ASSERT_TRUE(attached) << attached.error().text;
    registration = std::move(*attached);
  }

  // A point given in the view's client coordinates, as OLE passes it: in screen coordinates.
  POINTL at(int x, int y) const {
    // If the view's client area starts at 144,160 on the screen, at(10, 20) gives 154,180. The
    // events show 10,20 again only if the target converts back to the view's coordinates.
    POINT point{x, y};
    ClientToScreen(view, &point);
    return {point.x, point.y};
  }

  // RegisterDragDrop refuses a window that carries a drop target already.
  static bool carries_target(HWND window) {
    CountingDropTarget probe;
    const HRESULT result = RegisterDragDrop(window, &probe);
    // The probe lives on this stack frame, so it must be revoked before returning. This also
    // leaves the window as it was found.
    if (SUCCEEDED(result)) RevokeDragDrop(window);
    return result == DRAGDROP_E_ALREADYREGISTERED;
  }

  HWND container = nullptr;
  HWND view = nullptr;
  HWND inner = nullptr;
  std::unique_ptr<HostDropRegistration> registration;
  std::vector<std::string> events;
};

// What a source that allows everything offers. The effect parameter is both input and output, so
// the tests set it again before each call; otherwise the previous answer would limit the next one.
constexpr DWORD any_effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

TEST_F(HostDropTargetOnWindows, ReportsEnterOverAndDropWithPathsAndViewPositions) {
  attach();
  IDropTarget* target = registration->target();
  Owned data(FakeDataObject::files(dropped));

  DWORD effect = any_effect;
  ASSERT_EQ(target->DragEnter(data.pointer, MK_LBUTTON, at(10, 20), &effect), S_OK);
  EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});
  effect = any_effect;
  ASSERT_EQ(target->DragOver(MK_LBUTTON, at(10, 20), &effect), S_OK);  // resting: nothing new
  EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});
  effect = any_effect;
  ASSERT_EQ(target->DragOver(MK_LBUTTON, at(150, 90), &effect), S_OK);
  EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});
  // Over the container's margin, left of and above the view.
  effect = any_effect;
  // The view sits at 40,30 in the container, so this is 15,25 there: still inside the window, and
  // reported with negative coordinates, not clamped to the view.
  ASSERT_EQ(target->DragOver(MK_LBUTTON, at(-25, -5), &effect), S_OK);
  effect = any_effect;
  // The key state is 0 because the mouse button has been released by the time of a drop.
  ASSERT_EQ(target->Drop(data.pointer, 0, at(151, 92), &effect), S_OK);
  EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});
  serve_queue();

  // Five calls give four events: the move that stayed at 10,20 is missing. Only the enter and the
  // drop carry the paths.
  EXPECT_EQ(events, (std::vector<std::string>{"enter 10,20 " + dropped_utf8, "over 150,90", "over -25,-5",
                                              "drop 151,92 " + dropped_utf8}));
}

TEST_F(HostDropTargetOnWindows, RefusesDragsWithoutFiles) {
  attach();
  IDropTarget* target = registration->target();
  Owned text(FakeDataObject::text(L"C:\\looks\\like\\a\\path.pdf"));

  DWORD effect = any_effect;
  // A refusal is told through the effect, not through the result: the call succeeds and the effect
  // becomes none.
  ASSERT_EQ(target->DragEnter(text.pointer, MK_LBUTTON, at(5, 5), &effect), S_OK);
  EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
  effect = any_effect;
  ASSERT_EQ(target->DragOver(MK_LBUTTON, at(6, 6), &effect), S_OK);
  EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
  effect = any_effect;
  ASSERT_EQ(target->Drop(text.pointer, 0, at(6, 6), &effect), S_OK);
  EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
  ASSERT_EQ(target->DragLeave(), S_OK);
  serve_queue();
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(events.empty()) << events.front();

  // A file drag after it is reported as usual.
  Owned files(FakeDataObject::files(dropped));
  effect = DROPEFFECT_COPY;
  ASSERT_EQ(target->DragEnter(files.pointer, MK_LBUTTON, at(7, 8), &effect), S_OK);
  EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});
  // No queue was served since DragEnter, so the enter must have been reported within the call
  // itself.
  EXPECT_EQ(events, (std::vector<std::string>{"enter 7,8 " + dropped_utf8}));
}

TEST_F(HostDropTargetOnWindows, ReportsALeaveOnceTheQueueIsServedAndCrossingWindowsAsAMove) {
  attach();
  IDropTarget* target = registration->target();
  Owned data(FakeDataObject::files(dropped));

  DWORD effect = any_effect;
  ASSERT_EQ(target->DragEnter(data.pointer, MK_LBUTTON, at(10, 10), &effect), S_OK);
  // From one registered window into the next: OLE leaves the first and enters the second.
  ASSERT_EQ(target->DragLeave(), S_OK);
  effect = any_effect;
  // The same files come back before the queue was served, so the pending leave is dropped and the
  // enter counts as a move to 12,10.
  ASSERT_EQ(target->DragEnter(data.pointer, MK_LBUTTON, at(12, 10), &effect), S_OK);
  EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});
  serve_queue();
  EXPECT_EQ(events, (std::vector<std::string>{"enter 10,10 " + dropped_utf8, "over 12,10"}));

  // Out of the window for good.
  ASSERT_EQ(target->DragLeave(), S_OK);
  // Still the two earlier events: DragLeave itself reports nothing, because an enter into the next
  // window may follow.
  EXPECT_EQ(events.size(), 2u);
  serve_queue();
  EXPECT_EQ(events.back(), "leave");

  // The next drag is a new one, with other files.
  Owned other(FakeDataObject::files({L"D:\\other.txt"}));
  effect = any_effect;
  ASSERT_EQ(target->DragEnter(other.pointer, MK_LBUTTON, at(1, 2), &effect), S_OK);
  ASSERT_EQ(target->DragLeave(), S_OK);
  // Another drag enters before the leave was reported: the first one ends first.
  effect = any_effect;
  // Unlike the crossing above, this drag brings other files than the one just left, so the pending
  // leave is reported now, ahead of the new enter.
  ASSERT_EQ(target->DragEnter(data.pointer, MK_LBUTTON, at(3, 4), &effect), S_OK);
  serve_queue();
  EXPECT_EQ(events, (std::vector<std::string>{"enter 10,10 " + dropped_utf8, "over 12,10", "leave",
                                              "enter 1,2 D:\\other.txt", "leave", "enter 3,4 " + dropped_utf8}));
}

TEST_F(HostDropTargetOnWindows, ReplacesTheTargetOfTheWindowAndEveryWindowInside) {
  // The runtime's own target on its window, before the host takes over.
  CountingDropTarget runtime_target;
  ASSERT_EQ(RegisterDragDrop(inner, &runtime_target), S_OK);
  // Registration takes at least one reference; how many exactly is left to OLE.
  ASSERT_GT(runtime_target.references, 1u);

  attach();
  // The windows are listed from the outermost to the innermost.
  EXPECT_EQ(registration->windows(), (std::vector<HWND>{container, view, inner}));
  EXPECT_EQ(runtime_target.references, 1u);  // revoked: OLE let go of it
  for (HWND window : {container, view, inner}) EXPECT_TRUE(carries_target(window));

  // A window the runtime makes later is covered by a refresh.
  HWND later = CreateWindowExW(0, test_class, L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, inner, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(later, nullptr);
  EXPECT_FALSE(carries_target(later));
  // The result is the number of windows covered now: container, view, inner and the later one.
  EXPECT_EQ(registration->refresh(), 4u);
  EXPECT_TRUE(carries_target(later));
  DestroyWindow(later);
  EXPECT_EQ(registration->refresh(), 3u);

  registration.reset();
  // The windows end up with no target at all; the runtime's earlier one is not put back on the
  // inner window.
  for (HWND window : {container, view, inner}) EXPECT_FALSE(carries_target(window));
}

TEST_F(HostDropTargetOnWindows, LetsGoOfTheTargetWhenTheWindowIsDestroyed) {
  attach();
  HostDropTarget* target = registration->target();
  // The test's own reference keeps the target alive past the registration, so its count can still
  // be checked at the end.
  target->AddRef();
  const ULONG registered = references(target);
  EXPECT_GT(registered, 2u);  // ours, the test's, and OLE's for each window

  ASSERT_TRUE(DestroyWindow(container));
  // Cleared so that TearDown does not touch the destroyed window.
  container = nullptr;
  // The registration's reference and the test's own are left; those OLE held for the three windows
  // are gone.
  EXPECT_EQ(references(target), 2u);
  EXPECT_TRUE(registration->windows().empty());
  EXPECT_EQ(registration->refresh(), 0u);

  // No longer reporting anything.
  Owned data(FakeDataObject::files(dropped));
  DWORD effect = any_effect;
  // A literal point, because at() needs the view to convert from and the view went with its
  // container.
  ASSERT_EQ(target->DragEnter(data.pointer, MK_LBUTTON, POINTL{0, 0}, &effect), S_OK);
  EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
  EXPECT_TRUE(events.empty());

  registration.reset();
  // The registration has just given up its reference, so this one must be the last; the target may
  // not be used after it.
  EXPECT_EQ(target->Release(), 0u);
}

}  // namespace
}  // namespace quillbox::host::win32
