// SPDX-License-Identifier: MIT
// A stand-in for the runtime's client DLL: it exports the entry point our loader calls, records
// what it was given (including what the options object answers) and completes with an environment
// from the message loop, as the real runtime does. The environment makes a controller with a web
// view and its settings; every call of interest is written to the record's log.
//
// The objects are built from bare vtables filled by absolute slot number, independently of the
// host's own interface declarations: a call the host makes through a wrong slot shows up in the
// log under the wrong name. Slots nobody should call answer E_NOTIMPL (on x64 the caller cleans up
// its arguments, so one stub fits every signature). Objects are never freed: the test process is
// short and handlers may still point at them.
#include <windows.h>

#include <shellapi.h>
#include <shlwapi.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "fake_webview2_runtime.hpp"
#include "win32/webview2/com_memory.hpp"
#include "win32/webview2/com_ptr.hpp"
#include "win32/webview2/webview2_abi.hpp"

// Plays the browser runtime for a host under test through a chain of objects: the entry point's
// handler receives an environment, that yields a controller, and that hands out the one current
// web view. What the host registers on these objects is kept in globals. The exported
// fake_runtime_ functions raise an event by filling the globals its arguments answer from, then
// calling the kept handler before they return, or give E_UNEXPECTED if it is missing. The state is
// unsynchronised and belongs to the loaded DLL, so calls are expected on the thread whose message
// loop fires the completion timers.
QUILLBOX_WEBVIEW2_ABI_BEGIN

namespace wv = quillbox::host::win32::webview2;

namespace {

// Filled by the entry point and by note(). Nothing here clears it, so the log grows over all web
// views of the process; a test that wants only the latest calls remembers the log's size first and
// looks from there.
FakeRuntimeRecord recorded;

// Lines keep the order of the calls, so a test can check sequence as well as presence.
void note(std::wstring line) { recorded.log.push_back(std::move(line)); }

using Slot = void*;

// A COM object in its smallest form. A caller reads the vtable pointer from the first bytes of the
// object, so vtable must stay the first member and the struct must get no virtual functions. Most
// objects carry no data of their own: their methods answer from the globals of this file.
struct FakeObject {
  // Points into a table that has to outlive the object; the makers keep theirs in function-local
  // statics for that reason.
  const Slot* vtable;
  // The default of 1 counts only where an initialiser leaves this member out. The makers below
  // pass {} for it, which starts the count at 0, so there it holds just the references taken
  // afterwards.
  std::atomic<ULONG> references{1};
  // Decides which interface versions query_interface admits to. Leaving one out is how an object
  // poses as one from an older runtime.
  std::vector<GUID> iids;  // besides IUnknown
  // A web view whose browser process has gone: it answers every call with a failure.
  bool closed = false;
};

// The facts sheet names no code for calls on a closed web view; a generic failure stands in.
constexpr HRESULT closed_failure = E_FAIL;

// Logs a call on a web view that has gone to the closed state, and fails it.
HRESULT refuse_closed(const wchar_t* name) {
  // The prefix replaces the normal log line: a refused Navigate reads "Closed.Navigate" and not
  // "Navigate(...)", so a search for the plain call does not count it.
  note(std::wstring(L"Closed.") + name);
  return closed_failure;
}

// Erases the signature so that functions of any shape fit in one table. The compiler therefore
// checks nothing here: parameters and calling convention must match the interface method of that
// slot by hand.
template <class Fn>
Slot slot(Fn* fn) {
  // Function and data pointers have the same size on Windows, so the cast loses nothing.
  return reinterpret_cast<Slot>(fn);
}

// Leaves out-parameters untouched and writes no log line, so a call to an unfilled slot is visible
// only by its result.
HRESULT STDMETHODCALLTYPE not_implemented() { return E_NOTIMPL; }

// Answers with the same pointer for each known interface, because one table holds the slots of all
// the versions an object offers. A success adds a reference that the caller must release; an
// unknown id yields null and E_NOINTERFACE, which tells the host that this version is missing.
HRESULT STDMETHODCALLTYPE query_interface(FakeObject* self, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  bool known = IsEqualIID(riid, wv::iid_of<IUnknown>);
  for (const GUID& iid : self->iids) known = known || IsEqualIID(riid, iid);
  if (!known) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ++self->references;
  *object = self;
  return S_OK;
}
ULONG STDMETHODCALLTYPE add_ref(FakeObject* self) { return ++self->references; }
// Reaching zero frees nothing. This is what lets the triggers pass arguments that live on their
// own stack.
ULONG STDMETHODCALLTYPE release(FakeObject* self) { return --self->references; }

// Builds a table of SIZE slots: stubs everywhere, then the three IUnknown methods, then the given
// entries by absolute slot. SIZE must be the highest slot plus one, as in 39 for a last slot of
// 38; an index beyond it would write outside the vector. Objects keep table.data(), so the result
// must be stored somewhere lasting and not be resized.
std::vector<Slot> vtable(std::size_t size, std::initializer_list<std::pair<std::size_t, Slot>> entries) {
  std::vector<Slot> table(size, slot(&not_implemented));
  table[0] = slot(&query_interface);
  table[1] = slot(&add_ref);
  table[2] = slot(&release);
  for (const auto& [index, fn] : entries) table[index] = fn;
  return table;
}

// Reinterprets the pointer without QueryInterface and without touching the reference count. It
// works because an interface pointer is just the address of something that begins with a vtable
// pointer.
template <class Interface>
Interface* as(FakeObject* object) {
  return reinterpret_cast<Interface*>(object);
}

std::wstring flag(BOOL value) { return value ? L"1" : L"0"; }

// ---- Handlers the host registered, kept for the exported triggers ----

IUnknown* web_message_handler = nullptr;
// Each of these is null until the host registers for the event. There is one place per event, not
// per web view: a later registration replaces the pointer, so a trigger reaches the handler
// registered last.
IUnknown* window_close_handler = nullptr;
IUnknown* resource_handler = nullptr;
IUnknown* source_changed_handler = nullptr;
IUnknown* got_focus_handler = nullptr;
IUnknown* lost_focus_handler = nullptr;
IUnknown* content_loading_handler = nullptr;
IUnknown* accelerator_handler = nullptr;
IUnknown* navigation_starting_handler = nullptr;
IUnknown* navigation_completed_handler = nullptr;
IUnknown* process_failed_handler = nullptr;
IUnknown* browser_exited_handler = nullptr;
FakeObject* browser_exited_sender = nullptr;  // the environment that registered it

// While the renderer does not respond, script completions wait here.
bool renderer_hung = false;
// Each entry holds a reference taken in webview_execute_script and given back in
// fake_runtime_renderer_hung, in the order the scripts arrived.
std::vector<wv::ICoreWebView2ExecuteScriptCompletedHandler*> held_scripts;

// Common part of the add_ methods. The name is logged before the arguments are checked, so a
// refused registration shows up too. The handler gets a reference because it is called long after
// this returns. A null KEPT is for events that have no trigger here: the registration succeeds and
// nothing else comes of it.
template <class Handler>
HRESULT keep_handler(const wchar_t* name, IUnknown** kept, Handler* handler, EventRegistrationToken* token) {
  note(name);
  if (!handler || !token) return E_POINTER;
  handler->AddRef();
  if (kept) *kept = handler;
  // Tokens run 1, 2, 3 and on, so 0 is not handed out. The callers all pass IUnknown*, so there is
  // one instantiation and one counter for all events.
  static INT64 next = 1;
  token->value = next++;
  return S_OK;
}

// ---- Settings (ICoreWebView2Settings .. Settings9, slots 3 .. 38) ----

const wchar_t* settings_name(int put_slot) {
  // Keyed by the absolute slot of the put_ method. Slot 22 has no case because it takes a string
  // and has its own function; a slot without a case reads "?".
  switch (put_slot) {
    case 4: return L"IsScriptEnabled";
    case 6: return L"IsWebMessageEnabled";
    case 8: return L"AreDefaultScriptDialogsEnabled";
    case 10: return L"IsStatusBarEnabled";
    case 12: return L"AreDevToolsEnabled";
    case 14: return L"AreDefaultContextMenusEnabled";
    case 16: return L"AreHostObjectsAllowed";
    case 18: return L"IsZoomControlEnabled";
    case 20: return L"IsBuiltInErrorPageEnabled";
    case 24: return L"AreBrowserAcceleratorKeysEnabled";
    case 26: return L"IsPasswordAutosaveEnabled";
    case 28: return L"IsGeneralAutofillEnabled";
    case 30: return L"IsPinchZoomEnabled";
    case 32: return L"IsSwipeNavigationEnabled";
    case 36: return L"IsReputationCheckingRequired";
    case 38: return L"IsNonClientRegionSupportEnabled";
    default: return L"?";
  }
}

// A function called through a table cannot tell which slot it came from, so each slot gets its own
// instantiation. The template argument must equal the table index: settings_put<12> in slot 12
// logs "Settings.AreDevToolsEnabled=0" for FALSE.
template <int PutSlot>
HRESULT STDMETHODCALLTYPE settings_put(FakeObject*, BOOL value) {
  note(std::wstring(L"Settings.") + settings_name(PutSlot) + L"=" + flag(value));
  return S_OK;
}

// Null is logged as "<null>", which keeps it apart from an empty string.
HRESULT STDMETHODCALLTYPE settings_put_user_agent(FakeObject*, LPCWSTR value) {
  note(std::wstring(L"Settings.UserAgent=") + (value ? value : L"<null>"));
  return S_OK;
}

// Only setters are filled in; the getters answer E_NOTIMPL, so the host cannot read a setting back
// from here.
FakeObject* make_settings() {
  static const std::vector<Slot> table = vtable(39, {{4, slot(&settings_put<4>)},
                                                     {6, slot(&settings_put<6>)},
                                                     {8, slot(&settings_put<8>)},
                                                     {10, slot(&settings_put<10>)},
                                                     {12, slot(&settings_put<12>)},
                                                     {14, slot(&settings_put<14>)},
                                                     {16, slot(&settings_put<16>)},
                                                     {18, slot(&settings_put<18>)},
                                                     {20, slot(&settings_put<20>)},
                                                     {22, slot(&settings_put_user_agent)},
                                                     {24, slot(&settings_put<24>)},
                                                     {26, slot(&settings_put<26>)},
                                                     {28, slot(&settings_put<28>)},
                                                     {30, slot(&settings_put<30>)},
                                                     {32, slot(&settings_put<32>)},
                                                     {36, slot(&settings_put<36>)},
                                                     {38, slot(&settings_put<38>)}});
  auto* object = new FakeObject{table.data(), {}, {}};
  // Each settings version extends the one before it, so one table serves all nine. A version added
  // here also needs the table grown to its last slot.
  object->iids = {wv::iid_of<wv::ICoreWebView2Settings>,  wv::iid_of<wv::ICoreWebView2Settings2>,
                  wv::iid_of<wv::ICoreWebView2Settings3>, wv::iid_of<wv::ICoreWebView2Settings4>,
                  wv::iid_of<wv::ICoreWebView2Settings5>, wv::iid_of<wv::ICoreWebView2Settings6>,
                  wv::iid_of<wv::ICoreWebView2Settings7>, wv::iid_of<wv::ICoreWebView2Settings8>,
                  wv::iid_of<wv::ICoreWebView2Settings9>};
  return object;
}

// ---- Profile (slots 3 .. 9) ----

HRESULT STDMETHODCALLTYPE profile_put_color_scheme(FakeObject*, std::int32_t scheme) {
  note(L"Profile.PreferredColorScheme=" + std::to_wstring(scheme));
  return S_OK;
}

FakeObject* make_profile() {
  static const std::vector<Slot> table = vtable(10, {{9, slot(&profile_put_color_scheme)}});
  auto* object = new FakeObject{table.data(), {}, {}};
  object->iids = {wv::iid_of<wv::ICoreWebView2Profile>};
  return object;
}

// ---- The web view (ICoreWebView2 .. ICoreWebView2_22, slots 3 .. 124) ----

FakeObject* the_settings = nullptr;
FakeObject* the_profile = nullptr;
// Set by complete_controller just before the host hears of its controller, and replaced by the
// next one. The triggers use it as the event's sender and refuse to run while it is null.
FakeObject* the_webview = nullptr;
// What get_Source answers. Navigate, NavigateToString and fake_runtime_source_change alter it. It
// is not reset for a new web view, which starts with the address the previous one ended on.
std::wstring source = L"about:blank";

// Hands out the one shared object with a reference added for the caller, as COM requires of an
// out-parameter. get_Profile and the controller's get_CoreWebView2 do the same.
HRESULT STDMETHODCALLTYPE webview_get_settings(FakeObject*, FakeObject** settings) {
  if (!settings) return E_POINTER;
  ++the_settings->references;
  *settings = the_settings;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE webview_get_source(FakeObject* self, LPWSTR* uri) {
  if (self->closed) return refuse_closed(L"get_Source");
  return wv::co_task_copy(std::wstring_view(source), uri);
}
// Takes over the address and logs it, but raises no event. A test that needs the rest of a
// navigation calls the exported navigation functions itself. A null address is logged and leaves
// the source as it was.
HRESULT STDMETHODCALLTYPE webview_navigate(FakeObject* self, LPCWSTR uri) {
  if (self->closed) return refuse_closed(L"Navigate");
  note(std::wstring(L"Navigate(") + (uri ? uri : L"<null>") + L")");
  if (uri) source = uri;
  return S_OK;
}
// A document of the given text, of an opaque origin: its address reads about:blank.
HRESULT STDMETHODCALLTYPE webview_navigate_to_string(FakeObject* self, LPCWSTR html) {
  if (self->closed) return refuse_closed(L"NavigateToString");
  note(std::wstring(L"NavigateToString(") + (html ? html : L"<null>") + L")");
  source = L"about:blank";
  return S_OK;
}
HRESULT STDMETHODCALLTYPE webview_reload(FakeObject* self) {
  if (self->closed) return refuse_closed(L"Reload");
  note(L"Reload");
  return S_OK;
}
HRESULT STDMETHODCALLTYPE webview_add_process_failed(FakeObject*, IUnknown* handler, EventRegistrationToken* token) {
  return keep_handler(L"add_ProcessFailed", &process_failed_handler, handler, token);
}
HRESULT STDMETHODCALLTYPE webview_add_navigation_starting(FakeObject*, IUnknown* handler,
                                                          EventRegistrationToken* token) {
  return keep_handler(L"add_NavigationStarting", &navigation_starting_handler, handler, token);
}
HRESULT STDMETHODCALLTYPE webview_add_content_loading(FakeObject*, IUnknown* handler, EventRegistrationToken* token) {
  return keep_handler(L"add_ContentLoading", &content_loading_handler, handler, token);
}
HRESULT STDMETHODCALLTYPE webview_add_source_changed(FakeObject*, IUnknown* handler, EventRegistrationToken* token) {
  return keep_handler(L"add_SourceChanged", &source_changed_handler, handler, token);
}
HRESULT STDMETHODCALLTYPE webview_add_navigation_completed(FakeObject*, IUnknown* handler,
                                                           EventRegistrationToken* token) {
  return keep_handler(L"add_NavigationCompleted", &navigation_completed_handler, handler, token);
}
HRESULT STDMETHODCALLTYPE webview_add_script(
    FakeObject*, LPCWSTR script, wv::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  // The script is only logged, not run. It appears in the log even when the host passes no
  // handler.
  note(std::wstring(L"AddScriptToExecuteOnDocumentCreated(") + (script ? script : L"<null>") + L")");
  // Completed at once, with the new script's id.
  if (handler) handler->Invoke(S_OK, L"script");
  return S_OK;
}
// The checks run in a fixed order: a closed web view fails without logging the script or calling
// the handler; after that the script is logged even if the renderer hangs, so the log tells what
// was handed over, not what completed.
HRESULT STDMETHODCALLTYPE webview_execute_script(FakeObject* self, LPCWSTR script,
                                                 wv::ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  if (self->closed) return refuse_closed(L"ExecuteScript");
  note(std::wstring(L"ExecuteScript(") + (script ? script : L"<null>") + L")");
  if (!handler) return S_OK;
  // A renderer that does not respond runs no script until it responds again.
  if (renderer_hung) {
    // The caller may drop its own reference once this returns, so the waiting handler needs one of
    // ours.
    handler->AddRef();
    held_scripts.push_back(handler);
    return S_OK;
  }
  // Completes inside the call, so the host's handler runs before ExecuteScript has returned to it.
  // The result is the JSON text null, as for a script without a value.
  handler->Invoke(S_OK, L"null");
  return S_OK;
}
HRESULT STDMETHODCALLTYPE webview_add_web_message(FakeObject*, IUnknown* handler, EventRegistrationToken* token) {
  return keep_handler(L"add_WebMessageReceived", &web_message_handler, handler, token);
}
HRESULT STDMETHODCALLTYPE webview_add_new_window(FakeObject*, IUnknown* handler, EventRegistrationToken* token) {
  // No trigger raises this event, so the handler is not remembered; the log line and the token are
  // all that is needed.
  return keep_handler(L"add_NewWindowRequested", nullptr, handler, token);
}
HRESULT STDMETHODCALLTYPE webview_add_resource_requested(FakeObject*, IUnknown* handler,
                                                         EventRegistrationToken* token) {
  return keep_handler(L"add_WebResourceRequested", &resource_handler, handler, token);
}
// The filter is recorded but not applied: fake_runtime_request calls the resource handler for
// whatever address it is given. Whether the host set the right filters can be seen only in the
// log.
HRESULT STDMETHODCALLTYPE webview_add_filter(FakeObject*, LPCWSTR uri, std::int32_t context) {
  note(std::wstring(L"AddWebResourceRequestedFilter(") + (uri ? uri : L"<null>") + L"," + std::to_wstring(context) +
       L")");
  return S_OK;
}
HRESULT STDMETHODCALLTYPE webview_add_window_close(FakeObject*, IUnknown* handler, EventRegistrationToken* token) {
  return keep_handler(L"add_WindowCloseRequested", &window_close_handler, handler, token);
}
HRESULT STDMETHODCALLTYPE webview_add_download_starting(FakeObject*, IUnknown* handler, EventRegistrationToken* token) {
  return keep_handler(L"add_DownloadStarting", nullptr, handler, token);
}
HRESULT STDMETHODCALLTYPE webview_get_profile(FakeObject*, FakeObject** profile) {
  if (!profile) return E_POINTER;
  ++the_profile->references;
  *profile = the_profile;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE webview_add_filter_with_kinds(FakeObject*, LPCWSTR uri, std::int32_t context,
                                                        std::uint32_t kinds) {
  note(std::wstring(L"AddWebResourceRequestedFilterWithRequestSourceKinds(") + (uri ? uri : L"<null>") + L"," +
       std::to_wstring(context) + L"," + std::to_wstring(kinds) + L")");
  return S_OK;
}

// Slot numbers count through all the inherited versions, so 125 slots reach up to slot 124. Beside
// the add_ methods the matching remove_ slots, such as 8 after 7, are left as stubs and answer
// E_NOTIMPL.
FakeObject* make_webview() {
  static const std::vector<Slot> table = vtable(125, {{3, slot(&webview_get_settings)},
                                                      {4, slot(&webview_get_source)},
                                                      {5, slot(&webview_navigate)},
                                                      {6, slot(&webview_navigate_to_string)},
                                                      {7, slot(&webview_add_navigation_starting)},
                                                      {9, slot(&webview_add_content_loading)},
                                                      {11, slot(&webview_add_source_changed)},
                                                      {15, slot(&webview_add_navigation_completed)},
                                                      {25, slot(&webview_add_process_failed)},
                                                      {27, slot(&webview_add_script)},
                                                      {29, slot(&webview_execute_script)},
                                                      {31, slot(&webview_reload)},
                                                      {34, slot(&webview_add_web_message)},
                                                      {44, slot(&webview_add_new_window)},
                                                      {55, slot(&webview_add_resource_requested)},
                                                      {57, slot(&webview_add_filter)},
                                                      {59, slot(&webview_add_window_close)},
                                                      {75, slot(&webview_add_download_starting)},
                                                      {105, slot(&webview_get_profile)},
                                                      {123, slot(&webview_add_filter_with_kinds)}});
  auto* object = new FakeObject{table.data(), {}, {}};
  // Only the versions the host asks for; the layout covers everything up to _22.
  object->iids = {wv::iid_of<wv::ICoreWebView2>, wv::iid_of<wv::ICoreWebView2_4>, wv::iid_of<wv::ICoreWebView2_13>,
                  wv::iid_of<wv::ICoreWebView2_22>};
  return object;
}

// ---- Controller options (slots 3 .. 6) and controller (slots 3 .. 25) ----

HRESULT STDMETHODCALLTYPE options_put_private(FakeObject*, BOOL value) {
  note(L"ControllerOptions.IsInPrivateModeEnabled=" + flag(value));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE controller_put_visible(FakeObject*, BOOL value) {
  note(L"Controller.IsVisible=" + flag(value));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_put_bounds(FakeObject*, RECT bounds) {
  // The four numbers are edges, not a size: a rectangle from 10,20 that is 300 wide and 200 high
  // reads "10,20,310,220".
  note(L"Controller.Bounds=" + std::to_wstring(bounds.left) + L"," + std::to_wstring(bounds.top) + L"," +
       std::to_wstring(bounds.right) + L"," + std::to_wstring(bounds.bottom));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_move_focus(FakeObject*, std::int32_t reason) {
  note(L"Controller.MoveFocus=" + std::to_wstring(reason));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_add_got_focus(FakeObject*, IUnknown* handler, EventRegistrationToken* token) {
  return keep_handler(L"Controller.add_GotFocus", &got_focus_handler, handler, token);
}
HRESULT STDMETHODCALLTYPE controller_add_lost_focus(FakeObject*, IUnknown* handler, EventRegistrationToken* token) {
  return keep_handler(L"Controller.add_LostFocus", &lost_focus_handler, handler, token);
}
HRESULT STDMETHODCALLTYPE controller_add_accelerator_key(FakeObject*, IUnknown* handler,
                                                         EventRegistrationToken* token) {
  return keep_handler(L"Controller.add_AcceleratorKeyPressed", &accelerator_handler, handler, token);
}
// Only logs. The web view and the kept handlers stay in place, so triggers still reach the host
// after Close, which lets a test send it a late event.
HRESULT STDMETHODCALLTYPE controller_close(FakeObject*) {
  note(L"Controller.Close");
  return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_get_webview(FakeObject*, FakeObject** webview) {
  if (!webview) return E_POINTER;
  ++the_webview->references;
  *webview = the_webview;
  return S_OK;
}

FakeObject* make_controller() {
  static const std::vector<Slot> table = vtable(26, {{4, slot(&controller_put_visible)},
                                                     {6, slot(&controller_put_bounds)},
                                                     {12, slot(&controller_move_focus)},
                                                     {15, slot(&controller_add_got_focus)},
                                                     {17, slot(&controller_add_lost_focus)},
                                                     {19, slot(&controller_add_accelerator_key)},
                                                     {24, slot(&controller_close)},
                                                     {25, slot(&controller_get_webview)}});
  auto* object = new FakeObject{table.data(), {}, {}};
  object->iids = {wv::iid_of<wv::ICoreWebView2Controller>};
  return object;
}

// ---- Environment (ICoreWebView2Environment .. Environment10, slots 3 .. 22) ----

wv::com_ptr<wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> pending_controller;

// Runs from the message loop and gives the host its controller. The settings, profile and web view
// must be in place before the handler is called, since the host asks the controller for them from
// inside it.
void CALLBACK complete_controller(HWND, UINT, UINT_PTR timer, DWORD) {
  // A timer repeats until it is killed; without this the completion would run again with no
  // handler left.
  KillTimer(nullptr, timer);
  // Emptied before the call, so that a controller requested from inside the handler can be stored
  // as the next pending one.
  auto handler = std::move(pending_controller);
  the_settings = make_settings();
  the_profile = make_profile();
  the_webview = make_webview();
  FakeObject* controller = make_controller();
  handler->Invoke(S_OK, as<wv::ICoreWebView2Controller>(controller));
  release(controller);
}

// Accepts the request and returns at once; the answer comes only if this thread pumps messages.
// There is room for one pending request, so a second one before the timer fires takes the first
// one's place.
HRESULT start_controller(HWND parent, wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  if (!parent || !handler) return E_INVALIDARG;
  pending_controller = wv::com_ptr<wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(handler);
  SetTimer(nullptr, 0, 1, complete_controller);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE environment_create_controller(
    FakeObject*, HWND parent, wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  note(L"Environment.CreateCoreWebView2Controller");
  return start_controller(parent, handler);
}
// Reads to the end in chunks of 4096: a body of 5000 bytes comes as 4096 and 904, then an empty
// read ends the loop. A failing read ends it too and keeps what came before; a null stream counts
// as an empty body.
std::string read_stream(IStream* stream) {
  std::string bytes;
  if (!stream) return bytes;
  char chunk[4096];
  ULONG got = 0;
  while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &got)) && got > 0) bytes.append(chunk, got);
  return bytes;
}

HRESULT STDMETHODCALLTYPE environment_create_response(FakeObject*, IStream* content, int status, LPCWSTR reason,
                                                      LPCWSTR headers, FakeObject** response) {
  const std::string body = read_stream(content);
  // The line reads status|reason|headers|body. The body is widened byte by byte and not decoded,
  // so only ASCII text appears in the log as it was sent.
  note(L"CreateWebResourceResponse(" + std::to_wstring(status) + L"|" + (reason ? reason : L"<null>") + L"|" +
       (headers ? headers : L"<null>") + L"|" + std::wstring(body.begin(), body.end()) + L")");
  if (!response) return E_POINTER;
  // The response has nothing but stubs past IUnknown: its contents are in the log by now, and
  // put_Response looks only at whether it is null.
  static const std::vector<Slot> table = vtable(10, {});
  auto* object = new FakeObject{table.data(), {}, {}};
  object->iids = {wv::iid_of<wv::ICoreWebView2WebResourceResponse>};
  *response = object;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE environment_get_version(FakeObject*, LPWSTR* value) {
  return wv::co_task_copy(std::wstring_view(L"120.0.2210.91"), value);
}
HRESULT STDMETHODCALLTYPE environment_create_controller_options(FakeObject*, FakeObject** options) {
  note(L"Environment10.CreateCoreWebView2ControllerOptions");
  if (!options) return E_POINTER;
  static const std::vector<Slot> table = vtable(7, {{6, slot(&options_put_private)}});
  auto* object = new FakeObject{table.data(), {}, {}};
  object->iids = {wv::iid_of<wv::ICoreWebView2ControllerOptions>};
  *options = object;
  return S_OK;
}
// Logged under its own name, so a test can tell which of the two ways the host took. The options
// object must be present but is not looked at; what the host set on it was logged when it was set.
HRESULT STDMETHODCALLTYPE
environment_create_controller_with_options(FakeObject*, HWND parent, FakeObject* options,
                                           wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  note(L"Environment10.CreateCoreWebView2ControllerWithOptions");
  if (!options) return E_INVALIDARG;
  return start_controller(parent, handler);
}

HRESULT STDMETHODCALLTYPE environment_add_browser_exited(FakeObject* self, IUnknown* handler,
                                                         EventRegistrationToken* token) {
  // No global keeps the environment, so it is remembered here to be the sender in
  // fake_runtime_browser_process_exited.
  browser_exited_sender = self;
  return keep_handler(L"Environment5.add_BrowserProcessExited", &browser_exited_handler, handler, token);
}

FakeObject* make_environment() {
  static const std::vector<Slot> table = vtable(23, {{3, slot(&environment_create_controller)},
                                                     {4, slot(&environment_create_response)},
                                                     {5, slot(&environment_get_version)},
                                                     {12, slot(&environment_add_browser_exited)},
                                                     {20, slot(&environment_create_controller_options)},
                                                     {21, slot(&environment_create_controller_with_options)}});
  auto* object = new FakeObject{table.data(), {}, {}};
  // Offering every version up to 10 lets the host find the route through controller options.
  // Dropping the last one would make the environment look like an older runtime's.
  object->iids = {wv::iid_of<wv::ICoreWebView2Environment>,  wv::iid_of<wv::ICoreWebView2Environment2>,
                  wv::iid_of<wv::ICoreWebView2Environment3>, wv::iid_of<wv::ICoreWebView2Environment4>,
                  wv::iid_of<wv::ICoreWebView2Environment5>, wv::iid_of<wv::ICoreWebView2Environment6>,
                  wv::iid_of<wv::ICoreWebView2Environment7>, wv::iid_of<wv::ICoreWebView2Environment8>,
                  wv::iid_of<wv::ICoreWebView2Environment9>, wv::iid_of<wv::ICoreWebView2Environment10>};
  return object;
}

// ---- Web message event arguments (slots 3 .. 5) ----

std::wstring message_source;
// Set with message_source by fake_runtime_post_message before it calls the handler; the argument
// object itself holds nothing.
std::wstring message_text;

HRESULT STDMETHODCALLTYPE message_get_source(FakeObject*, LPWSTR* value) {
  return wv::co_task_copy(std::wstring_view(message_source), value);
}
HRESULT STDMETHODCALLTYPE message_get_json(FakeObject*, LPWSTR* value) {
  return wv::co_task_copy(std::wstring_view(L"\"" + message_text + L"\""), value);
}
HRESULT STDMETHODCALLTYPE message_get_string(FakeObject*, LPWSTR* value) {
  return wv::co_task_copy(std::wstring_view(message_text), value);
}

// ---- A web resource request: arguments, request, headers and their iterator, deferral ----

struct Request {
  std::wstring method;
  std::wstring uri;
  std::vector<std::pair<std::wstring, std::wstring>> headers;
  std::string body;
  // Tells a request without a body, whose content is null, from one with an empty body, whose
  // content is an empty stream.
  bool has_body = false;
  std::size_t position = 0;  // of the header iterator
};
// The one request that all the request, header and iterator objects answer from. The next
// fake_runtime_request overwrites it, so arguments the host still holds from an earlier request
// then answer with the newer one's data.
Request request;
// The arguments of the latest request, whose references tell whether the host still holds them.
FakeObject* last_request_args = nullptr;
// What the next requests' streams state as their size (0: the true size), and the source kind
// their arguments report (-1: arguments of a runtime that does not tell it).
std::uint64_t stated_size = 0;
std::int32_t source_kind = -1;
std::size_t read_position = 0;  // of the content stream

// The body as an IStream (slots 3 .. 13): reads are logged, Stat tells the stated size.
HRESULT STDMETHODCALLTYPE content_read(FakeObject*, void* buffer, ULONG wanted, ULONG* got) {
  // One line per read, so a test can see whether the host touched the body at all and how often.
  note(L"Content.Read");
  const std::size_t left = request.body.size() - read_position;
  const ULONG count = static_cast<ULONG>(left < wanted ? left : wanted);
  std::memcpy(buffer, request.body.data() + read_position, count);
  read_position += count;
  if (got) *got = count;
  // A short read is a success that marks the end. With a body of 5 bytes and reads of 4, the calls
  // give 4 bytes with S_OK, 1 byte with S_FALSE, then 0 bytes with S_FALSE.
  return count < wanted ? S_FALSE : S_OK;
}
HRESULT STDMETHODCALLTYPE content_stat(FakeObject*, STATSTG* stat, DWORD) {
  if (!stat) return E_POINTER;
  *stat = STATSTG{};
  stat->type = STGTY_STREAM;
  // The stated size may differ from the body, so a test can claim a huge upload without allocating
  // one. Reads still deliver only the real bytes.
  stat->cbSize.QuadPart = stated_size ? stated_size : request.body.size();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE iterator_current(FakeObject*, LPWSTR* name, LPWSTR* value) {
  // Past the last header, and at once for a request without headers, neither string is set.
  if (request.position >= request.headers.size()) return E_INVALIDARG;
  const auto& [header_name, header_value] = request.headers[request.position];
  wv::co_task_copy(std::wstring_view(header_name), name);
  return wv::co_task_copy(std::wstring_view(header_value), value);
}
HRESULT STDMETHODCALLTYPE iterator_has_current(FakeObject*, BOOL* has) {
  *has = request.position < request.headers.size() ? TRUE : FALSE;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE iterator_move_next(FakeObject*, BOOL* has) {
  ++request.position;
  *has = request.position < request.headers.size() ? TRUE : FALSE;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE headers_get_iterator(FakeObject*, FakeObject** iterator) {
  static const std::vector<Slot> table =
      vtable(6, {{3, slot(&iterator_current)}, {4, slot(&iterator_has_current)}, {5, slot(&iterator_move_next)}});
  // The position lives in the request and not in the iterator, so asking for a new iterator also
  // rewinds one already handed out.
  request.position = 0;
  auto* object = new FakeObject{table.data(), {}, {}};
  object->iids = {wv::iid_of<wv::ICoreWebView2HttpHeadersCollectionIterator>};
  *iterator = object;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE request_get_uri(FakeObject*, LPWSTR* uri) {
  return wv::co_task_copy(std::wstring_view(request.uri), uri);
}
HRESULT STDMETHODCALLTYPE request_get_method(FakeObject*, LPWSTR* method) {
  return wv::co_task_copy(std::wstring_view(request.method), method);
}
HRESULT STDMETHODCALLTYPE request_get_content(FakeObject*, FakeObject** content) {
  note(L"Request.get_Content");
  static const std::vector<Slot> table = vtable(14, {{3, slot(&content_read)}, {12, slot(&content_stat)}});
  // Each get_Content starts again at the first byte. The position is shared, so a second stream
  // also rewinds the first.
  read_position = 0;
  if (!request.has_body) {
    *content = nullptr;
    return S_OK;
  }
  auto* object = new FakeObject{table.data(), {}, {}};
  object->iids = {IID_ISequentialStream, IID_IStream};
  *content = object;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE request_get_headers(FakeObject*, FakeObject** headers) {
  static const std::vector<Slot> table = vtable(9, {{8, slot(&headers_get_iterator)}});
  auto* object = new FakeObject{table.data(), {}, {}};
  object->iids = {wv::iid_of<wv::ICoreWebView2HttpRequestHeaders>};
  *headers = object;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE deferral_complete(FakeObject*) {
  note(L"Deferral.Complete");
  return S_OK;
}
HRESULT STDMETHODCALLTYPE args_get_request(FakeObject*, FakeObject** out) {
  static const std::vector<Slot> table = vtable(10, {{3, slot(&request_get_uri)},
                                                     {5, slot(&request_get_method)},
                                                     {7, slot(&request_get_content)},
                                                     {9, slot(&request_get_headers)}});
  auto* object = new FakeObject{table.data(), {}, {}};
  object->iids = {wv::iid_of<wv::ICoreWebView2WebResourceRequest>};
  *out = object;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE args_put_response(FakeObject*, FakeObject* response) {
  note(response ? L"put_Response" : L"put_Response(null)");
  return S_OK;
}
// The host can get at this only when fake_runtime_request offered the second version of the
// arguments, which it does for a source_kind of 0 or more. The cast to unsigned therefore does not
// meet the -1.
HRESULT STDMETHODCALLTYPE args_get_source_kind(FakeObject*, std::uint32_t* kind) {
  note(L"get_RequestedSourceKind");
  *kind = static_cast<std::uint32_t>(source_kind);
  return S_OK;
}
// Nothing waits for the deferral: fake_runtime_request returns when the handler does. Completion
// is seen as "Deferral.Complete" in the log.
HRESULT STDMETHODCALLTYPE args_get_deferral(FakeObject*, FakeObject** deferral) {
  note(L"GetDeferral");
  static const std::vector<Slot> table = vtable(4, {{3, slot(&deferral_complete)}});
  auto* object = new FakeObject{table.data(), {}, {}};
  object->iids = {wv::iid_of<wv::ICoreWebView2Deferral>};
  *deferral = object;
  return S_OK;
}

std::wstring take(LPWSTR text) { return wv::take_co_task_string(text).value_or(L"<null>"); }

std::string utf8(std::wstring_view text) {
  // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered before it is
  // called.
  if (text.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  return bytes;
}

// The count a storage file holds ("visits=N"), or -1 when there is none.
int stored_visits(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  // A missing file, an empty one and one with another first line all count as no visits recorded.
  if (!std::getline(in, line) || !line.starts_with("visits=")) return -1;
  // Skips the 7 characters of "visits=", so "visits=12" gives 12.
  return std::atoi(line.c_str() + 7);
}

// The runtime keeps a page's web storage in its profile inside the user data folder. With
// QUILLBOX_FAKE_RUNTIME_STORAGE_LOG naming a file, the stand-in plays a page that counts its
// visits in local storage and in IndexedDB, where the runtime keeps them, and appends what it
// found to that file: "storage <user data folder> local=<count|none> indexeddb=<count|none>",
// then the process's arguments as it parses its own command line: "argv [first] [second] ...".
void visit_page_storage(const std::wstring& user_data_folder) {
  wchar_t log_name[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"QUILLBOX_FAKE_RUNTIME_STORAGE_LOG", log_name, MAX_PATH);
  // A length of 0 means the variable is unset or empty, and one of MAX_PATH or more that the name
  // did not fit. Either way no storage file is touched.
  if (length == 0 || length >= MAX_PATH) return;
  const std::filesystem::path profile = std::filesystem::path(user_data_folder) / L"EBWebView" / L"Default";
  const std::filesystem::path stores[] = {
      profile / L"Local Storage" / L"leveldb" / L"000003.log",
      profile / L"IndexedDB" / L"https_app.zembrel.example_0.indexeddb.leveldb" / L"000003.log"};
  std::string line = "storage " + utf8(user_data_folder);
  const char* names[] = {" local=", " indexeddb="};
  for (int i = 0; i < 2; ++i) {
    // Read before the file is rewritten, so the log tells what earlier runs left. A first run logs
    // none and writes visits=1; the second logs 1 and writes visits=2. A run that finds none again
    // shows that the folder changed or was emptied.
    const int visits = stored_visits(stores[i]);
    line += names[i] + (visits < 0 ? std::string("none") : std::to_string(visits));
    std::error_code ignored;
    std::filesystem::create_directories(stores[i].parent_path(), ignored);
    std::ofstream(stores[i], std::ios::trunc) << "visits=" << (visits < 0 ? 1 : visits + 1) << "\n";
  }
  std::string arguments = "argv";
  int count = 0;
  if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) arguments += " [" + utf8(argv[i]) + "]";
    // The array and its strings are one allocation, so a single LocalFree covers them.
    LocalFree(argv);
  }
  // Appends, so the lines of several processes or environments follow each other in one file.
  std::ofstream(std::filesystem::path(log_name), std::ios::app) << line << "\n" << arguments << "\n";
}

wv::com_ptr<wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> pending;
bool hold_environment = false;  // completed only when the test says so

// Reached from the timer, or directly from fake_runtime_complete_environment with a timer id of 0,
// which matches no timer. The handler is moved out first so that an environment requested from
// inside it is kept as the next pending one.
void CALLBACK complete_pending(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  auto handler = std::move(pending);
  FakeObject* environment = make_environment();
  handler->Invoke(S_OK, as<wv::ICoreWebView2Environment>(environment));
  release(environment);
}

}  // namespace

// Records the call and reads the options while the host is still inside it, so the options object
// is not needed later. A null handler is refused only after that, so such a call is counted and
// recorded as well.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    BOOL first, std::int32_t kind, PCWSTR user_data_folder, IUnknown* options,
    wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  ++recorded.calls;
  recorded.first = first;
  recorded.kind = kind;
  recorded.user_data_folder = user_data_folder ? user_data_folder : L"<null>";
  if (user_data_folder) visit_page_storage(user_data_folder);
  wv::com_ptr<IUnknown> unknown(options);
  // The options are reached through QueryInterface, so an object that lacks a version leaves the
  // matching fields of the record as they were.
  if (auto base = unknown.as<wv::ICoreWebView2EnvironmentOptions>()) {
    LPWSTR text = nullptr;
    base->get_AdditionalBrowserArguments(&text);
    recorded.arguments = take(text);
    base->get_Language(&text);
    recorded.language = take(text);
    base->get_TargetCompatibleBrowserVersion(&text);
    recorded.target_version = take(text);
  }
  if (auto six = unknown.as<wv::ICoreWebView2EnvironmentOptions6>()) {
    recorded.options6 = true;
    six->get_AreBrowserExtensionsEnabled(&recorded.extensions);
  }
  if (auto eight = unknown.as<wv::ICoreWebView2EnvironmentOptions8>()) {
    recorded.options8 = true;
    wv::COREWEBVIEW2_SCROLLBAR_STYLE style{};
    eight->get_ScrollBarStyle(&style);
    recorded.scroll_bar_style = static_cast<std::int32_t>(style);
  }
  if (!handler) return E_POINTER;
  // Like the runtime: the handler is kept and called later from the message loop.
  pending = wv::com_ptr<wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(handler);
  // While held, the handler just stays in pending until fake_runtime_complete_environment is
  // called.
  if (!hold_environment) SetTimer(nullptr, 0, 1, complete_pending);
  return S_OK;
}

// Must be set before the host asks for its environment. Clearing it later does not complete one
// that is already held.
extern "C" __declspec(dllexport) void fake_runtime_hold_environment(BOOL hold) { hold_environment = hold != FALSE; }

// Runs the host's handler before it returns. Use it with the hold on: otherwise the entry point
// has also set a timer for the same handler.
extern "C" __declspec(dllexport) HRESULT fake_runtime_complete_environment() {
  if (!pending) return E_UNEXPECTED;
  complete_pending(nullptr, 0, 0, 0);
  return S_OK;
}

// Both values stay in force for all later requests until they are set again; 0 and -1 restore the
// starting state.
extern "C" __declspec(dllexport) void fake_runtime_request_options(std::uint64_t size, std::int32_t kind) {
  stated_size = size;
  source_kind = kind;
}

// Reports a new document with arguments that answer nothing: a handler asking for the navigation
// id or the error page flag gets E_NOTIMPL. fake_runtime_content_loading_of is the variant that
// supplies both.
extern "C" __declspec(dllexport) HRESULT fake_runtime_content_loading() {
  if (!content_loading_handler || !the_webview) return E_UNEXPECTED;
  static const std::vector<Slot> table = vtable(5, {});
  // On the stack, so the handler may use the arguments only until Invoke returns. The other
  // triggers do the same, except fake_runtime_request.
  FakeObject args{table.data(), {}, {wv::iid_of<wv::ICoreWebView2ContentLoadingEventArgs>}};
  return reinterpret_cast<wv::ICoreWebView2ContentLoadingEventHandler*>(content_loading_handler)
      ->Invoke(as<wv::ICoreWebView2>(the_webview), as<wv::ICoreWebView2ContentLoadingEventArgs>(&args));
}

namespace {

// Answers the key event's arguments (slots 3 .. 8) from these.
std::int32_t key_kind = 0;
UINT key_code = 0;
INT key_lparam = 0;
HRESULT STDMETHODCALLTYPE key_get_kind(FakeObject*, std::int32_t* kind) {
  *kind = key_kind;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE key_get_virtual_key(FakeObject*, UINT* key) {
  *key = key_code;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE key_get_lparam(FakeObject*, INT* lparam) {
  *lparam = key_lparam;
  return S_OK;
}
// The test learns here whether the host kept the key from the page, since the trigger's own result
// is only the handler's HRESULT.
HRESULT STDMETHODCALLTYPE key_put_handled(FakeObject*, BOOL handled) {
  note(L"AcceleratorKey.Handled=" + flag(handled));
  return S_OK;
}

}  // namespace

// Plays one key event. Slots 6 and 7 of its arguments stay stubs, so the host can rely only on the
// kind, the key, the lparam and setting the handled flag.
extern "C" __declspec(dllexport) HRESULT fake_runtime_accelerator_key(std::int32_t kind, UINT key, INT lparam) {
  if (!accelerator_handler) return E_UNEXPECTED;
  key_kind = kind;
  key_code = key;
  key_lparam = lparam;
  static const std::vector<Slot> table = vtable(9, {{3, slot(&key_get_kind)},
                                                    {4, slot(&key_get_virtual_key)},
                                                    {5, slot(&key_get_lparam)},
                                                    {8, slot(&key_put_handled)}});
  FakeObject args{table.data(), {}, {wv::iid_of<wv::ICoreWebView2AcceleratorKeyPressedEventArgs>}};
  // The stand-in keeps no controller of its own; the host does not look at the sender.
  return reinterpret_cast<wv::ICoreWebView2AcceleratorKeyPressedEventHandler*>(accelerator_handler)
      ->Invoke(nullptr, as<wv::ICoreWebView2AcceleratorKeyPressedEventArgs>(&args));
}

// Gives the live record and not a copy: it changes with further calls and is valid only while the
// DLL stays loaded.
extern "C" __declspec(dllexport) const FakeRuntimeRecord* fake_runtime_recorded() { return &recorded; }

// Counts from 0 when the arguments are made, so the result is the host's references alone: 0 once
// it has let go of them, and also before the first request.
extern "C" __declspec(dllexport) ULONG fake_runtime_request_references() {
  return last_request_args ? last_request_args->references.load() : 0;
}

// FROM is the address the message claims to come from. It is independent of the web view's source,
// so a test can post as a page other than the one shown.
extern "C" __declspec(dllexport) HRESULT fake_runtime_post_message(const wchar_t* from, const wchar_t* text) {
  if (!web_message_handler || !the_webview) return E_UNEXPECTED;
  message_source = from ? from : L"";
  message_text = text ? text : L"";
  static const std::vector<Slot> table =
      vtable(6, {{3, slot(&message_get_source)}, {4, slot(&message_get_json)}, {5, slot(&message_get_string)}});
  FakeObject args{table.data(), {}, {wv::iid_of<wv::ICoreWebView2WebMessageReceivedEventArgs>}};
  return reinterpret_cast<wv::ICoreWebView2WebMessageReceivedEventHandler*>(web_message_handler)
      ->Invoke(as<wv::ICoreWebView2>(the_webview), as<wv::ICoreWebView2WebMessageReceivedEventArgs>(&args));
}

extern "C" __declspec(dllexport) HRESULT fake_runtime_close_request() {
  if (!window_close_handler || !the_webview) return E_UNEXPECTED;
  static const std::vector<Slot> table = vtable(3, {});
  FakeObject args{table.data(), {}, {}};
  return reinterpret_cast<wv::ICoreWebView2WindowCloseRequestedEventHandler*>(window_close_handler)
      ->Invoke(as<wv::ICoreWebView2>(the_webview), as<IUnknown>(&args));
}

// The address is changed before the handler is called, so a host that reads get_Source from inside
// it sees the new one.
extern "C" __declspec(dllexport) HRESULT fake_runtime_source_change(const wchar_t* uri) {
  if (!source_changed_handler || !the_webview) return E_UNEXPECTED;
  source = uri ? uri : L"";
  static const std::vector<Slot> table = vtable(4, {});
  FakeObject args{table.data(), {}, {wv::iid_of<wv::ICoreWebView2SourceChangedEventArgs>}};
  return reinterpret_cast<wv::ICoreWebView2SourceChangedEventHandler*>(source_changed_handler)
      ->Invoke(as<wv::ICoreWebView2>(the_webview), as<wv::ICoreWebView2SourceChangedEventArgs>(&args));
}

extern "C" __declspec(dllexport) HRESULT fake_runtime_focus_change(BOOL gained) {
  IUnknown* handler = gained ? got_focus_handler : lost_focus_handler;
  if (!handler) return E_UNEXPECTED;
  static const std::vector<Slot> table = vtable(3, {});
  FakeObject args{table.data(), {}, {}};
  // The stand-in keeps no controller of its own; the host does not look at the sender.
  return reinterpret_cast<wv::ICoreWebView2FocusChangedEventHandler*>(handler)->Invoke(nullptr, as<IUnknown>(&args));
}

extern "C" __declspec(dllexport) HRESULT
    fake_runtime_request(const wchar_t* method, const wchar_t* uri, const wchar_t* headers, const char* body) {
  if (!resource_handler || !the_webview) return E_UNEXPECTED;
  // Starts from a blank request so that no header, body or iterator position of the previous one
  // remains.
  request = Request{};
  request.method = method ? method : L"GET";
  request.uri = uri ? uri : L"";
  // Takes one "Name: value" per line. "Accept: text/html\nX-Id: 7" gives two headers; a line
  // without a colon and space is skipped, and a final newline adds nothing. The split is at the
  // first such pair, so a value may contain another.
  for (std::wstring_view rest = headers ? headers : L""; !rest.empty();) {
    const std::size_t end = rest.find(L'\n');
    const std::wstring_view line = rest.substr(0, end);
    rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
    const std::size_t colon = line.find(L": ");
    if (colon != std::wstring_view::npos)
      request.headers.emplace_back(std::wstring(line.substr(0, colon)), std::wstring(line.substr(colon + 2)));
  }
  request.has_body = body != nullptr;
  // Copied as a C string, so a body ends at its first zero byte.
  if (body) request.body = body;
  static const std::vector<Slot> table = vtable(9, {{3, slot(&args_get_request)},
                                                    {5, slot(&args_put_response)},
                                                    {6, slot(&args_get_deferral)},
                                                    {8, slot(&args_get_source_kind)}});
  // On the heap, because a host that takes a deferral may hold the arguments and answer after this
  // function has returned.
  auto* args = new FakeObject{table.data(), {}, {wv::iid_of<wv::ICoreWebView2WebResourceRequestedEventArgs>}};
  last_request_args = args;
  // With a negative kind the newer interface is not offered, and the host has to manage without a
  // source kind.
  if (source_kind >= 0) args->iids.push_back(wv::iid_of<wv::ICoreWebView2WebResourceRequestedEventArgs2>);
  return reinterpret_cast<wv::ICoreWebView2WebResourceRequestedEventHandler*>(resource_handler)
      ->Invoke(as<wv::ICoreWebView2>(the_webview), as<wv::ICoreWebView2WebResourceRequestedEventArgs>(args));
}

namespace {

// What the next navigation event's arguments answer.
std::wstring navigation_uri;
// Shared by the starting, loading and completed arguments; each trigger sets it anew. A test links
// the events of one navigation by passing them the same id.
UINT64 navigation_id = 0;
BOOL navigation_error_page = FALSE;
BOOL navigation_success = TRUE;
std::int32_t navigation_error_status = 0;
int navigation_http_status = 0;
std::int32_t failed_kind = 0;
std::int32_t exit_kind = 0;

HRESULT STDMETHODCALLTYPE starting_get_uri(FakeObject*, LPWSTR* uri) {
  return wv::co_task_copy(std::wstring_view(navigation_uri), uri);
}
HRESULT STDMETHODCALLTYPE get_false(FakeObject*, BOOL* value) {
  *value = FALSE;
  return S_OK;
}
// Cancelling is only logged and stops nothing. A test that plays a cancelled navigation has to
// leave out the later events or send the failed completion itself.
HRESULT STDMETHODCALLTYPE starting_put_cancel(FakeObject*, BOOL cancel) {
  note(L"NavigationStarting.Cancel=" + flag(cancel));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE get_navigation_id(FakeObject*, UINT64* id) {
  *id = navigation_id;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE loading_get_error_page(FakeObject*, BOOL* value) {
  *value = navigation_error_page;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE completed_get_success(FakeObject*, BOOL* value) {
  *value = navigation_success;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE completed_get_error_status(FakeObject*, std::int32_t* value) {
  *value = navigation_error_status;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE completed_get_http_status(FakeObject*, int* value) {
  *value = navigation_http_status;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE failed_get_kind(FakeObject*, std::int32_t* kind) {
  *kind = failed_kind;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE exited_get_kind(FakeObject*, std::int32_t* kind) {
  *kind = exit_kind;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE exited_get_process_id(FakeObject*, UINT32* id) {
  *id = 4242;
  return S_OK;
}

}  // namespace

// Announces a navigation without changing the web view's source.
extern "C" __declspec(dllexport) HRESULT fake_runtime_navigation_starting(const wchar_t* uri, UINT64 id) {
  if (!navigation_starting_handler || !the_webview) return E_UNEXPECTED;
  navigation_uri = uri ? uri : L"";
  navigation_id = id;
  static const std::vector<Slot> table = vtable(10, {{3, slot(&starting_get_uri)},
                                                     {4, slot(&get_false)},
                                                     {5, slot(&get_false)},
                                                     {7, slot(&get_false)},
                                                     {8, slot(&starting_put_cancel)},
                                                     {9, slot(&get_navigation_id)}});
  FakeObject args{table.data(), {}, {wv::iid_of<wv::ICoreWebView2NavigationStartingEventArgs>}};
  return reinterpret_cast<wv::ICoreWebView2NavigationStartingEventHandler*>(navigation_starting_handler)
      ->Invoke(as<wv::ICoreWebView2>(the_webview), as<wv::ICoreWebView2NavigationStartingEventArgs>(&args));
}

extern "C" __declspec(dllexport) HRESULT fake_runtime_content_loading_of(UINT64 id, BOOL error_page) {
  if (!content_loading_handler || !the_webview) return E_UNEXPECTED;
  navigation_id = id;
  navigation_error_page = error_page;
  static const std::vector<Slot> table = vtable(5, {{3, slot(&loading_get_error_page)}, {4, slot(&get_navigation_id)}});
  FakeObject args{table.data(), {}, {wv::iid_of<wv::ICoreWebView2ContentLoadingEventArgs>}};
  return reinterpret_cast<wv::ICoreWebView2ContentLoadingEventHandler*>(content_loading_handler)
      ->Invoke(as<wv::ICoreWebView2>(the_webview), as<wv::ICoreWebView2ContentLoadingEventArgs>(&args));
}

// Success, error status and HTTP status are passed on as given and not checked against each other,
// so the caller must supply a combination that makes sense.
extern "C" __declspec(dllexport) HRESULT
    fake_runtime_navigation_completed(UINT64 id, BOOL success, std::int32_t error_status, int http_status) {
  if (!navigation_completed_handler || !the_webview) return E_UNEXPECTED;
  navigation_id = id;
  navigation_success = success;
  navigation_error_status = error_status;
  navigation_http_status = http_status;
  static const std::vector<Slot> table = vtable(7, {{3, slot(&completed_get_success)},
                                                    {4, slot(&completed_get_error_status)},
                                                    {5, slot(&get_navigation_id)},
                                                    {6, slot(&completed_get_http_status)}});
  FakeObject args{table.data(), {}, {wv::iid_of<wv::ICoreWebView2NavigationCompletedEventArgs>}};
  // The HTTP status belongs to the second version of the arguments; a negative value plays a
  // runtime that does not offer it.
  if (http_status >= 0) args.iids.push_back(wv::iid_of<wv::ICoreWebView2NavigationCompletedEventArgs2>);
  return reinterpret_cast<wv::ICoreWebView2NavigationCompletedEventHandler*>(navigation_completed_handler)
      ->Invoke(as<wv::ICoreWebView2>(the_webview), as<wv::ICoreWebView2NavigationCompletedEventArgs>(&args));
}

// Kind 0 also marks the current web view as closed, and it stays so until a new controller brings
// a new one. Other kinds leave it answering normally.
extern "C" __declspec(dllexport) HRESULT fake_runtime_process_failed(std::int32_t kind) {
  if (!process_failed_handler || !the_webview) return E_UNEXPECTED;
  failed_kind = kind;
  // The browser process took every web view of it along: they are closed before anyone hears.
  if (kind == 0) the_webview->closed = true;
  static const std::vector<Slot> table = vtable(4, {{3, slot(&failed_get_kind)}});
  FakeObject args{table.data(), {}, {wv::iid_of<wv::ICoreWebView2ProcessFailedEventArgs>}};
  return reinterpret_cast<wv::ICoreWebView2ProcessFailedEventHandler*>(process_failed_handler)
      ->Invoke(as<wv::ICoreWebView2>(the_webview), as<wv::ICoreWebView2ProcessFailedEventArgs>(&args));
}

extern "C" __declspec(dllexport) HRESULT fake_runtime_browser_process_exited(std::int32_t kind) {
  if (!browser_exited_handler || !browser_exited_sender) return E_UNEXPECTED;
  exit_kind = kind;
  static const std::vector<Slot> table = vtable(5, {{3, slot(&exited_get_kind)}, {4, slot(&exited_get_process_id)}});
  FakeObject args{table.data(), {}, {wv::iid_of<wv::ICoreWebView2BrowserProcessExitedEventArgs>}};
  // Taken out before the call, so a second exit gives E_UNEXPECTED until a host registers again,
  // and a registration made from inside the handler is not wiped out.
  IUnknown* handler = std::exchange(browser_exited_handler, nullptr);  // once per environment
  return reinterpret_cast<wv::ICoreWebView2BrowserProcessExitedEventHandler*>(handler)->Invoke(
      as<wv::ICoreWebView2Environment>(browser_exited_sender),
      as<wv::ICoreWebView2BrowserProcessExitedEventArgs>(&args));
}

// TRUE only starts the holding of scripts. FALSE completes the held ones in order, with the result
// "0" where an unheld script gets "null".
extern "C" __declspec(dllexport) void fake_runtime_renderer_hung(BOOL hung) {
  renderer_hung = hung != FALSE;
  if (renderer_hung) return;
  // The list is emptied before the handlers run, since a handler may execute another script. That
  // one completes at once, because the flag is already down, and does not disturb this loop.
  for (auto* handler : std::exchange(held_scripts, {})) {
    handler->Invoke(S_OK, L"0");
    // Gives back the reference taken when the script was held.
    handler->Release();
  }
}

QUILLBOX_WEBVIEW2_ABI_END
