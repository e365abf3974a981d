// SPDX-License-Identifier: MIT
#pragma once
// Our own declaration of the part of the web-view runtime's COM interface that the host uses.
//
// Layout contract: every interface lists every vtable slot of its published version in published order,
// single inheritance from the previous version (or IUnknown), no data, no virtual destructor. A
// "// slot N" comment marks the absolute vtable index of the first method of each version. Methods the
// host never calls are kept as placeholders with opaque pointer parameters: only their count and
// position matter. Versions are reached with QueryInterface(iid_of<ICoreWebView2_N>); E_NOINTERFACE
// means the installed runtime is older. All calls: UI thread only.
//
// Getters of LPWSTR allocate with CoTaskMemAlloc; the caller frees (see com_memory.hpp).

#include "win32/webview2/abi_base.hpp"

// Declares the pure virtual interfaces through which the host and the WebView2 runtime call each
// other across a binary boundary. Control starts at the environment, which creates a controller
// asynchronously; the controller handles placement, visibility and focus and hands out the web
// view, from which settings, profile and event registration are reached. In the other direction
// the host implements handler interfaces: an add_ method takes a handler and yields a token, the
// runtime calls Invoke with an argument object, and the host answers through that object, at once
// or, where it offers a deferral, later. The declarations hold no state besides interface ids, so
// a change is right or wrong by method order, method count and parameter types.
QUILLBOX_WEBVIEW2_ABI_BEGIN

namespace quillbox::host::win32::webview2 {

// The interfaces refer to each other in both directions: a completion handler takes an
// ICoreWebView2Environment*, while the environment's methods take handlers. Incomplete types are
// enough for pointer parameters, so these declarations break the cycle.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2ControllerOptions;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2Profile;
struct ICoreWebView2Deferral;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2HttpRequestHeaders;
struct ICoreWebView2HttpResponseHeaders;
struct ICoreWebView2HttpHeadersCollectionIterator;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2ContentLoadingEventArgs;
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2DownloadStartingEventArgs;
struct ICoreWebView2SourceChangedEventArgs;
struct ICoreWebView2AcceleratorKeyPressedEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2BrowserProcessExitedEventArgs;
// Only ever passed through as pointers.
struct ICoreWebView2DownloadOperation;
// While these two types are incomplete, a call through such a pointer does not compile, Release
// included, and neither does a static_cast to IUnknown. The pointers that get_WindowFeatures and
// get_DownloadOperation write are nevertheless references the receiver must give back.
struct ICoreWebView2WindowFeatures;

// ---- Handlers (implemented by the host; one Invoke at slot 3) ----

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  // A static constexpr member occupies neither object space nor a vtable slot, so the id can live
  // inside the interface without changing its layout. Each version in a chain needs its own: in a
  // derived type without one, the name iid would silently find the base's id, and a query made
  // with it would return an older interface than the type claims.
  static constexpr GUID iid = make_guid("4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d");
  // IUnknown fills slots 0 to 2 with QueryInterface, AddRef and Release, which puts Invoke at 3.
  // The host looks at errorCode before touching result. The pointer is lent for the call, so a
  // handler that keeps the environment has to AddRef it.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* result) = 0;
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  static constexpr GUID iid = make_guid("6c4819f3-c9b7-4260-8127-c9f5bde7f68c");
  // The outcome of creating a controller arrives here; the HRESULT of the create call only says
  // whether the request was accepted. Time passes in between, so the implementation must cope with
  // a host window that was closed meanwhile. The plain and the WithOptions form both report
  // through this type.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Controller* result) = 0;
};

struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  static constexpr GUID iid = make_guid("57213f19-00e6-49fa-8e07-898ea01ecbd2");
  // Sender and args are in-parameters and by COM's rules are valid only until Invoke returns. Work
  // that continues afterwards needs its own reference to args, or copies of the strings taken from
  // it.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
  static constexpr GUID iid = make_guid("ab00b74c-15f1-4646-80e8-e76341d25d71");
  // Runs for requests that match a registered filter. Returning without setting a response lets
  // the request carry on as if it had not been intercepted.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};

struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
  static constexpr GUID iid = make_guid("9adbe429-f36d-432b-9ddc-f8881fbd76e3");
  // Both add_NavigationStarting and add_FrameNavigationStarting accept this type, and the
  // arguments have no member that tells a frame from the top-level document. A host that must
  // distinguish them registers separate handler objects.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

struct ICoreWebView2ContentLoadingEventHandler : IUnknown {
  static constexpr GUID iid = make_guid("364471e7-f2be-4910-bdba-d72077d51c4b");
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs* args) = 0;
};

struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
  static constexpr GUID iid = make_guid("d33a35bf-1c49-4f98-93ab-006e0533fe1c");
  // Shared with add_FrameNavigationCompleted, so the same caution applies as for the starting
  // event: which registration fired has to be known from the handler object itself.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
  static constexpr GUID iid = make_guid("d4c185fe-c81c-4989-97af-2d3fa7ab5651");
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

struct ICoreWebView2WindowCloseRequestedEventHandler : IUnknown {
  static constexpr GUID iid = make_guid("5c19e9e0-092f-486b-affa-ca8231913039");
  // The event carries no data, hence the bare IUnknown for args. It reports that script asked for
  // the window to close; the host's window stays open until the host acts.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};

struct ICoreWebView2DownloadStartingEventHandler : IUnknown {
  static constexpr GUID iid = make_guid("efedc989-c396-41ca-83f7-07f845a55724");
  // Registration needs ICoreWebView2_4. On a runtime that refuses that version this handler is
  // never called, and downloads follow the runtime's own behaviour.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2DownloadStartingEventArgs* args) = 0;
};

// Also for history changes within the same document (`args` then says it is no new document).
struct ICoreWebView2SourceChangedEventHandler : IUnknown {
  static constexpr GUID iid = make_guid("3c067f9f-5388-4772-8b48-79f7ef1ab37c");
  // The arguments hold just one flag, so the new address is read from sender with get_Source.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2SourceChangedEventArgs* args) = 0;
};

// For both GotFocus and LostFocus.
struct ICoreWebView2FocusChangedEventHandler : IUnknown {
  static constexpr GUID iid = make_guid("05ea24bd-6452-4926-9014-4b82b498135d");
  // Focus belongs to the controller, so the sender is a controller and not a web view. As args is
  // empty and the type serves both events, one object registered for gain and loss could not tell
  // them apart; use two objects or store the direction in the handler.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender, IUnknown* args) = 0;
};

// Keys the web view treats as accelerators while it has the keyboard focus.
struct ICoreWebView2AcceleratorKeyPressedEventHandler : IUnknown {
  static constexpr GUID iid = make_guid("b29c7e28-fa79-41a8-8e44-65811c76dcb2");
  // The argument type offers no deferral, so the decision to consume a key must be made before
  // Invoke returns. Slow work belongs in a message posted to the host's own queue, after
  // put_Handled has been called.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender,
                                           ICoreWebView2AcceleratorKeyPressedEventArgs* args) = 0;
};

// A process of the runtime tied to this web view exited or hangs.
struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
  static constexpr GUID iid = make_guid("79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1");
  // The host's reaction depends on the kind in args. After a render process exit, Reload can bring
  // the page back, whereas loss of the browser process leaves the web view unusable and calls for
  // a new one.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

// The environment's browser process has exited and released its user data folder.
struct ICoreWebView2BrowserProcessExitedEventHandler : IUnknown {
  static constexpr GUID iid = make_guid("fa504257-a216-4911-a860-fe8825712861");
  // The sender is the environment because the event comes when the web views are already closed. A
  // host that waits for it, for example to delete the user data folder, must keep the environment
  // alive after releasing its controllers.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Environment* sender,
                                           ICoreWebView2BrowserProcessExitedEventArgs* args) = 0;
};

struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
  static constexpr GUID iid = make_guid("b99369f3-9b11-47b5-bc6f-8e7895fcea17");
  // On success result is the id of the added script, the value that
  // RemoveScriptToExecuteOnDocumentCreated expects. It is an LPCWSTR in-parameter, so unlike a
  // getter's LPWSTR it must not be freed, and it has to be copied if it is needed later.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR result) = 0;
};

// `result` is the script's value as JSON ("null" for undefined or a thrown exception).
struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
  static constexpr GUID iid = make_guid("49511172-cc67-4bca-9923-137112f4c4cc");
  // The text still needs JSON decoding: a script whose value is the number 2 yields the one
  // character 2, but a script whose value is the string hi yields four characters, quotes
  // included. As with other in-parameters, the string is borrowed.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR result) = 0;
};

// ---- Environment ----

struct ICoreWebView2Environment : IUnknown {
  static constexpr GUID iid = make_guid("b96d755e-0319-4e92-a296-23436f46a1fc");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
  // `headers`: "Name: value" lines separated by newlines, or null; `content` null means no body.
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int statusCode, LPCWSTR reasonPhrase,
                                                              LPCWSTR headers,
                                                              ICoreWebView2WebResourceResponse** response) = 0;
  // Versions need a numeric comparison, part by part. Compared as text, "120.0" sorts before
  // "99.0", which would make a newer runtime look older.
  virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* versionInfo) = 0;
  // Typing the handler as IUnknown* keeps the slot without declaring another interface. The
  // runtime would still call slot 3 on the object, so before using such a method declare the
  // proper handler type; a plain IUnknown would compile and then fail at the first event.
  virtual HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(IUnknown* eventHandler,
                                                                   EventRegistrationToken* token) = 0;
  // The token travels by value. STDMETHODCALLTYPE makes the callee remove the arguments on 32-bit
  // x86, so a parameter of another size would leave the stack unbalanced after the call.
  virtual HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken token) = 0;
};

// The base ends at slot 7, so the own methods start at 8. Single inheritance also means that a
// pointer to a later version can be used for calls to the earlier ones, without holding a second
// reference.
struct ICoreWebView2Environment2 : ICoreWebView2Environment {
  static constexpr GUID iid = make_guid("41f3632b-5ef4-404f-ad82-2d606c5a9a21");
  // slot 8
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceRequest(LPCWSTR uri, LPCWSTR method, IStream* postData,
                                                             LPCWSTR headers, IUnknown** value) = 0;
};

struct ICoreWebView2Environment3 : ICoreWebView2Environment2 {
  static constexpr GUID iid = make_guid("80a22ae3-be7c-4ce2-afe1-5a50056cdeeb");
  // slot 9
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(HWND parentWindow, IUnknown* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2PointerInfo(IUnknown** value) = 0;
};

// Placeholder versions like this one cannot be left out of the chain: without its single slot,
// add_BrowserProcessExited would compile to slot 11 in place of 12 and call the wrong function.
struct ICoreWebView2Environment4 : ICoreWebView2Environment3 {
  static constexpr GUID iid = make_guid("20944379-6dcf-41d6-a0a0-abc0fc50de0d");
  // slot 11
  virtual HRESULT STDMETHODCALLTYPE GetAutomationProviderForWindow(HWND hwnd, IUnknown** value) = 0;
};

struct ICoreWebView2Environment5 : ICoreWebView2Environment4 {
  static constexpr GUID iid = make_guid("319e423d-e0d7-4b8d-9254-ae9475de9b17");
  // slot 12
  virtual HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(
      ICoreWebView2BrowserProcessExitedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  // Expects the token that add_BrowserProcessExited wrote. Removing the handler while shutdown
  // still waits for the event means the wait is never satisfied.
  virtual HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken token) = 0;
};

struct ICoreWebView2Environment6 : ICoreWebView2Environment5 {
  static constexpr GUID iid = make_guid("e59ee362-acbd-4857-9a8e-d3644d9459a9");
  // slot 14
  virtual HRESULT STDMETHODCALLTYPE CreatePrintSettings(IUnknown** value) = 0;
};

struct ICoreWebView2Environment7 : ICoreWebView2Environment6 {
  static constexpr GUID iid = make_guid("43c22296-3bbd-43a4-9c00-5c0df6dd29a2");
  // slot 15
  virtual HRESULT STDMETHODCALLTYPE get_UserDataFolder(LPWSTR* value) = 0;
};

// Three own methods take slots 16 to 18, so the next version starts at 19.
struct ICoreWebView2Environment8 : ICoreWebView2Environment7 {
  static constexpr GUID iid = make_guid("d6eb91dd-c3d2-45e5-bd29-6dc2bc4de9cf");
  // slot 16
  virtual HRESULT STDMETHODCALLTYPE add_ProcessInfosChanged(IUnknown* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ProcessInfosChanged(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProcessInfos(IUnknown** value) = 0;
};

struct ICoreWebView2Environment9 : ICoreWebView2Environment8 {
  static constexpr GUID iid = make_guid("f06f41bf-4b5a-49d8-b9f6-fa16cd29f274");
  // slot 19; `kind` is a 32-bit enum.
  virtual HRESULT STDMETHODCALLTYPE CreateContextMenuItem(LPCWSTR label, IStream* iconStream, std::int32_t kind,
                                                          IUnknown** value) = 0;
};

// Creating a controller with options takes three steps: obtain the options object from this
// interface, fill it through its put_ methods, then pass it on together with the parent window. If
// the query for this version fails, the method at slot 3 of the base still works, but without a
// choice of profile or private mode.
struct ICoreWebView2Environment10 : ICoreWebView2Environment9 {
  static constexpr GUID iid = make_guid("ee0eb9df-6f12-46ce-b53f-3f47b9c928e0");
  // slot 20
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** value) = 0;
  // Completes through the same handler type as the plain create call, so the code that runs after
  // creation does not depend on which path was taken.
  virtual HRESULT STDMETHODCALLTYPE
  CreateCoreWebView2ControllerWithOptions(HWND parentWindow, ICoreWebView2ControllerOptions* options,
                                          ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
  // The composition variant reports through a different handler interface. Because the parameter
  // is IUnknown*, passing the ordinary controller handler would compile, yet the runtime would
  // call it with an object of another type.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionControllerWithOptions(
      HWND parentWindow, ICoreWebView2ControllerOptions* options, IUnknown* handler) = 0;
};

// Made by the runtime (Environment10::CreateCoreWebView2ControllerOptions), not by the host.
struct ICoreWebView2ControllerOptions : IUnknown {
  static constexpr GUID iid = make_guid("12aae616-8ccb-44ec-bcb3-eb1831881635");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_ProfileName(LPWSTR* value) = 0;
  // The name takes effect through the controller created with these options. Later it can be read
  // back from ICoreWebView2Profile, which has a getter for it but no setter.
  virtual HRESULT STDMETHODCALLTYPE put_ProfileName(LPCWSTR value) = 0;
  // BOOL is a four-byte int. Passing the address of a C++ bool through a cast would let the
  // runtime overwrite the three bytes after it, so receive into a BOOL and convert.
  virtual HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* value) = 0;
  // Private mode has to be decided before the controller exists: the profile interface can report
  // the mode but not change it.
  virtual HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) = 0;
};

// ---- Controller ----

struct ICoreWebView2Controller : IUnknown {
  static constexpr GUID iid = make_guid("4d00c0d1-9434-4eb6-8078-8697a560334f");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* isVisible) = 0;
  // The controller is told separately when the host window is hidden or minimised. Without FALSE
  // here the runtime may keep rendering a page nobody sees; without TRUE afterwards the view stays
  // blank.
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;
  // A RECT holds edges, not a size, relative to the parent's client area: a view that starts at x
  // = 100 and is 700 wide has left 100 and right 800. Its sixteen bytes are part of the call's
  // stack layout on 32-bit x86, so replacing the value by a pointer would break the call there.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;  // by value, as published
  virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) = 0;
  // A factor of 1.0 is 100 percent. When bounds and zoom change together, SetBoundsAndZoomFactor
  // avoids an intermediate layout with the new size and the old zoom.
  virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) = 0;
  // slot 11
  virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) = 0;
  // Giving the parent window the keyboard focus does not by itself put it into the page. The host
  // calls this when its window gains focus, and the reason tells the page whether to enter at its
  // first or its last element.
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(IUnknown* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) = 0;
  // slot 15
  virtual HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* eventHandler,
                                                 EventRegistrationToken* token) = 0;
  // Takes the token written by add_GotFocus. A token means something only for the event it came
  // from, so the host keeps one for each registration.
  virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* eventHandler,
                                                  EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) = 0;
  // slot 19
  virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
      ICoreWebView2AcceleratorKeyPressedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parentWindow) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parentWindow) = 0;
  // Bounds are relative to the parent and stay the same when the top-level window moves, so
  // put_Bounds does not cover that case. This call lets the runtime reposition things it places in
  // screen coordinates, such as popups.
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
  // slot 24
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  // Yields the base interface whatever the runtime's version; later methods need a QueryInterface
  // from it. As with other COM out-parameters, the pointer comes with a reference that the caller
  // releases.
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) = 0;
};

struct ICoreWebView2Controller2 : ICoreWebView2Controller {
  static constexpr GUID iid = make_guid("c979903e-d4ca-4228-92eb-47ee3fa96eab");
  // slot 26
  virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* value) = 0;
  // The colour is visible until a page paints its own background, so it is best set before the
  // first navigation to avoid a flash of the default. It is passed by value, which makes the
  // struct's size part of the calling contract.
  virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) = 0;
};

// ---- The web view ----

struct ICoreWebView2 : IUnknown {
  static constexpr GUID iid = make_guid("76eceacb-0462-4d94-ac83-423a6793775e");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
  // Success means the navigation was started, not that the page loaded. It can still be cancelled
  // in NavigationStarting, and the result comes with NavigationCompleted.
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) = 0;
  // slot 7
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler,
                                                           EventRegistrationToken* token) = 0;
  // The token identifies the registration, not the handler object: the same handler added twice
  // gives two tokens and needs two removals.
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* eventHandler,
                                                       EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) = 0;
  // slot 11
  virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* eventHandler,
                                                      EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(IUnknown* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) = 0;
  // slot 15
  virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* eventHandler,
                                                            EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) = 0;
  // Takes the same handler type as the top-level event, but reports navigations of frames inside
  // the document.
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
      ICoreWebView2NavigationStartingEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(
      ICoreWebView2NavigationCompletedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken token) = 0;
  // slot 21
  virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(IUnknown* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(IUnknown* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* eventHandler,
                                                      EventRegistrationToken* token) = 0;
  // Takes the token from add_ProcessFailed. Registration belongs to one web view, so a view
  // created to replace a failed one needs its handlers added again.
  virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) = 0;
  // slot 27
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
  // The id comes from the completion handler of the add call, so a removal cannot be issued until
  // that handler has run. Documents that already ran the script are not affected.
  virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;
  // Runs once in the current document. Code that must be present in every new document, before the
  // page's own scripts, goes through AddScriptToExecuteOnDocumentCreated at slot 27.
  virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript,
                                                  ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;
  // slot 30; `imageFormat` is a 32-bit enum.
  virtual HRESULT STDMETHODCALLTYPE CapturePreview(std::int32_t imageFormat, IStream* imageStream,
                                                   IUnknown* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) = 0;
  // The page receives the text unparsed. Sending the seven characters {"a":1} here delivers a
  // string of length 7, while the same text through PostWebMessageAsJson arrives as an object
  // whose property a is 1.
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) = 0;
  // slot 34
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                           EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR methodName, LPCWSTR parametersAsJson,
                                                               IUnknown* handler) = 0;
  // The id can be compared with get_BrowserProcessId of the exit event's arguments to recognise
  // the process this view belonged to. It must be read while that process is still running.
  virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* canGoBack) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* canGoForward) = 0;
  // slot 40
  virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
  virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR eventName, IUnknown** receiver) = 0;
  // Stops the navigation and pending loads of the current page; a page already shown stays usable.
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  // slot 44
  virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* eventHandler,
                                                           EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(IUnknown* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;
  // slot 49
  virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) = 0;
  // Uses the name given to AddHostObjectToScript as the key.
  virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(IUnknown* eventHandler,
                                                                         EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* containsFullScreenElement) = 0;
  // slot 55
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
      ICoreWebView2WebResourceRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  // Detaches the handler only. Filters are kept separately and have their own remove method, so a
  // full teardown does both.
  virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) = 0;
  // `uri` is a glob: * any run, ? one character, backslash escapes.
  virtual HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) = 0;
  // A filter is identified by pattern and resource context together, so both must repeat the
  // values given when it was added. Handler and filter are both needed for interception: with a
  // handler but no matching filter no event is raised.
  virtual HRESULT STDMETHODCALLTYPE
  RemoveWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) = 0;
  // slot 59
  virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(
      ICoreWebView2WindowCloseRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) = 0;
};

struct ICoreWebView2_2 : ICoreWebView2 {
  static constexpr GUID iid = make_guid("9e8f0cf8-e670-4b5e-b2bc-73e061e3184c");
  // slot 61
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(IUnknown* eventHandler,
                                                                    EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(IUnknown* request) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(IUnknown* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CookieManager(IUnknown** cookieManager) = 0;
  // Gives the way back from a view to its environment, for instance to call
  // CreateWebResourceResponse when only the view is at hand. The result is the base interface, and
  // higher versions again need QueryInterface.
  virtual HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) = 0;
};

struct ICoreWebView2_3 : ICoreWebView2_2 {
  static constexpr GUID iid = make_guid("a0d6df20-3b92-416d-aa0c-437a9c727857");
  // slot 68
  virtual HRESULT STDMETHODCALLTYPE TrySuspend(IUnknown* handler) = 0;
  // Counterpart of TrySuspend. Suspension is a request that can be refused, so get_IsSuspended
  // tells the real state better than a flag kept by the host.
  virtual HRESULT STDMETHODCALLTYPE Resume() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL* isSuspended) = 0;
  // Answers requests for hostName from files below folderPath, without host code supplying the
  // bytes; kind governs how pages of other origins may use them. The mapping is removed by the
  // same host name.
  virtual HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(LPCWSTR hostName, LPCWSTR folderPath,
                                                                      COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND kind) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR hostName) = 0;
};

struct ICoreWebView2_4 : ICoreWebView2_3 {
  static constexpr GUID iid = make_guid("20d02d59-6df2-42dc-bd06-f98a694b1302");
  // slot 73
  virtual HRESULT STDMETHODCALLTYPE add_FrameCreated(IUnknown* eventHandler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken token) = 0;
  // slot 75
  virtual HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* eventHandler,
                                                         EventRegistrationToken* token) = 0;
  // Takes the token from add_DownloadStarting at slot 75.
  virtual HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken token) = 0;
};

// Versions 5 to 12 only pad the vtable up to version 13.
struct ICoreWebView2_5 : ICoreWebView2_4 {
  static constexpr GUID iid = make_guid("bedb11b8-d63c-11eb-b8bc-0242ac130003");
  // slot 77
  virtual HRESULT STDMETHODCALLTYPE add_ClientCertificateRequested(IUnknown*, EventRegistrationToken*) = 0;
  // The parameters are unnamed because the declaration exists for its position. Deleting or
  // reordering such a line still compiles, and the damage shows only in calls to methods of later
  // versions.
  virtual HRESULT STDMETHODCALLTYPE remove_ClientCertificateRequested(EventRegistrationToken) = 0;
};

// An intermediate version need not be queried on the way up: QueryInterface on a web view can ask
// for version 13 directly. The type is still needed as a link in the inheritance chain.
struct ICoreWebView2_6 : ICoreWebView2_5 {
  static constexpr GUID iid = make_guid("499aadac-d92c-4589-8a75-111bfc167795");
  // slot 79
  virtual HRESULT STDMETHODCALLTYPE OpenTaskManagerWindow() = 0;
};

struct ICoreWebView2_7 : ICoreWebView2_6 {
  static constexpr GUID iid = make_guid("79c24d83-09a3-45ae-9418-487f32a58740");
  // slot 80
  virtual HRESULT STDMETHODCALLTYPE PrintToPdf(LPCWSTR, IUnknown*, IUnknown*) = 0;
};

struct ICoreWebView2_8 : ICoreWebView2_7 {
  static constexpr GUID iid = make_guid("e9632730-6e1e-43ab-b7b8-7b2c9e62e094");
  // slot 81
  virtual HRESULT STDMETHODCALLTYPE add_IsMutedChanged(IUnknown*, EventRegistrationToken*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_IsMutedChanged(EventRegistrationToken) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsMuted(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsMuted(BOOL) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_IsDocumentPlayingAudioChanged(IUnknown*, EventRegistrationToken*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_IsDocumentPlayingAudioChanged(EventRegistrationToken) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsDocumentPlayingAudio(BOOL*) = 0;
};

// Nine methods cover slots 88 to 96. Getter and setter of one property count as two, which is the
// easiest thing to miscount when comparing with the published list.
struct ICoreWebView2_9 : ICoreWebView2_8 {
  static constexpr GUID iid = make_guid("4d7b2eab-9fdc-468d-b998-a9260b5ed651");
  // slot 88
  virtual HRESULT STDMETHODCALLTYPE add_IsDefaultDownloadDialogOpenChanged(IUnknown*, EventRegistrationToken*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_IsDefaultDownloadDialogOpenChanged(EventRegistrationToken) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsDefaultDownloadDialogOpen(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenDefaultDownloadDialog() = 0;
  virtual HRESULT STDMETHODCALLTYPE CloseDefaultDownloadDialog() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogCornerAlignment(std::int32_t*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogCornerAlignment(std::int32_t) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogMargin(POINT*) = 0;
  // The last of the nine. POINT is passed by value here but by pointer in the getter, a difference
  // the placeholder keeps even though it is not called.
  virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogMargin(POINT) = 0;
};

struct ICoreWebView2_10 : ICoreWebView2_9 {
  static constexpr GUID iid = make_guid("b1690564-6f5a-4983-8e48-31d1143fecdb");
  // slot 97
  virtual HRESULT STDMETHODCALLTYPE add_BasicAuthenticationRequested(IUnknown*, EventRegistrationToken*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_BasicAuthenticationRequested(EventRegistrationToken) = 0;
};

// Three methods follow at 99, 100 and 101. CallDevToolsProtocolMethodForSession has a name of its
// own and does not overload the base's CallDevToolsProtocolMethod; overloads are best avoided in
// these chains, since a compiler may group them in the vtable differently from their order in the
// source.
struct ICoreWebView2_11 : ICoreWebView2_10 {
  static constexpr GUID iid = make_guid("0be78e56-c193-4051-b943-23b460c08bdb");
  // slot 99
  virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethodForSession(LPCWSTR, LPCWSTR, LPCWSTR, IUnknown*) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(IUnknown*, EventRegistrationToken*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ContextMenuRequested(EventRegistrationToken) = 0;
};

struct ICoreWebView2_12 : ICoreWebView2_11 {
  static constexpr GUID iid = make_guid("35d69927-bcfa-4566-9349-6b3e0d154cac");
  // slot 102
  virtual HRESULT STDMETHODCALLTYPE add_StatusBarTextChanged(IUnknown*, EventRegistrationToken*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_StatusBarTextChanged(EventRegistrationToken) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_StatusBarText(LPWSTR*) = 0;
};

// This version shows what the padding is for. If one placeholder below it were missing,
// get_Profile would compile to slot 104, where the runtime has get_StatusBarText. That call would
// succeed and write a string pointer into the profile variable, and the first method call on it
// would treat text as a vtable.
struct ICoreWebView2_13 : ICoreWebView2_12 {
  static constexpr GUID iid = make_guid("f75f09a8-667e-4983-88d6-c8773f315e84");
  // slot 105
  virtual HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** value) = 0;
};

// Versions 14 to 21 only pad the vtable up to version 22.
struct ICoreWebView2_14 : ICoreWebView2_13 {
  static constexpr GUID iid = make_guid("6daa4f10-4a90-4753-8898-77c5df534165");
  // slot 106
  virtual HRESULT STDMETHODCALLTYPE add_ServerCertificateErrorDetected(IUnknown*, EventRegistrationToken*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ServerCertificateErrorDetected(EventRegistrationToken) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearServerCertificateErrorActions(IUnknown*) = 0;
};

struct ICoreWebView2_15 : ICoreWebView2_14 {
  static constexpr GUID iid = make_guid("517b2d1d-7dae-4a66-a4f4-10352ffb9518");
  // slot 109
  virtual HRESULT STDMETHODCALLTYPE add_FaviconChanged(IUnknown*, EventRegistrationToken*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_FaviconChanged(EventRegistrationToken) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FaviconUri(LPWSTR*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFavicon(std::int32_t, IUnknown*) = 0;
};

// To check a version, add its own method count to its first slot: 113 plus 3 gives 116, the start
// of version 17.
struct ICoreWebView2_16 : ICoreWebView2_15 {
  static constexpr GUID iid = make_guid("0eb34dc9-9f91-41e1-8639-95cd5943906b");
  // slot 113
  virtual HRESULT STDMETHODCALLTYPE Print(IUnknown*, IUnknown*) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowPrintUI(std::int32_t) = 0;
  virtual HRESULT STDMETHODCALLTYPE PrintToPdfStream(IUnknown*, IUnknown*) = 0;
};

struct ICoreWebView2_17 : ICoreWebView2_16 {
  static constexpr GUID iid = make_guid("702e75d4-fd44-434d-9d70-1a68a6b1192a");
  // slot 116
  virtual HRESULT STDMETHODCALLTYPE PostSharedBufferToScript(IUnknown*, std::int32_t, LPCWSTR) = 0;
};

struct ICoreWebView2_18 : ICoreWebView2_17 {
  static constexpr GUID iid = make_guid("7a626017-28be-49b2-b865-3ba2b3522d90");
  // slot 117
  virtual HRESULT STDMETHODCALLTYPE add_LaunchingExternalUriScheme(IUnknown*, EventRegistrationToken*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_LaunchingExternalUriScheme(EventRegistrationToken) = 0;
};

// The two accessors pass a 32-bit integer in place of an enum type. For the call only size and
// position matter, so an unused enum does not have to be declared.
struct ICoreWebView2_19 : ICoreWebView2_18 {
  static constexpr GUID iid = make_guid("6921f954-79b0-437f-a997-c85811897c68");
  // slot 119
  virtual HRESULT STDMETHODCALLTYPE get_MemoryUsageTargetLevel(std::int32_t*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_MemoryUsageTargetLevel(std::int32_t) = 0;
};

struct ICoreWebView2_20 : ICoreWebView2_19 {
  static constexpr GUID iid = make_guid("b4bc1926-7305-11ee-b962-0242ac120002");
  // slot 121
  virtual HRESULT STDMETHODCALLTYPE get_FrameId(UINT32*) = 0;
};

// The last padding link. Its one method at 122 makes the filter methods of version 22 start at
// 123.
struct ICoreWebView2_21 : ICoreWebView2_20 {
  static constexpr GUID iid = make_guid("c4980dea-587b-43b9-8143-3ef3bf552d95");
  // slot 122
  virtual HRESULT STDMETHODCALLTYPE ExecuteScriptWithResult(LPCWSTR, IUnknown*) = 0;
};

// The filter form that also covers cross-origin frames and workers; prefer it when QI succeeds.
struct ICoreWebView2_22 : ICoreWebView2_21 {
  static constexpr GUID iid = make_guid("db75dfc7-a857-4632-a398-6969dde26c0a");
  // slot 123 (two own methods only; there is no slot 125)
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds) = 0;
  // Removal needs the same three values as the add call. These methods carry longer names than the
  // base's filter methods and so get slots of their own; redeclaring a base method with an
  // identical signature would override it and add no slot. A host that falls back to the older
  // form must also remember which form added the filter.
  virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds) = 0;
};

// ---- Profile ----

struct ICoreWebView2Profile : IUnknown {
  static constexpr GUID iid = make_guid("79110ad3-cd5d-4373-8bc3-c60658f17a5f");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_ProfileName(LPWSTR* value) = 0;
  // Read-only here, since the mode is fixed by the controller options at creation.
  virtual HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ProfilePath(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadFolderPath(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadFolderPath(LPCWSTR value) = 0;
  // slot 8
  virtual HRESULT STDMETHODCALLTYPE get_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME* value) = 0;
  // The scheme belongs to the profile and not to a view, so a change reaches the other web views
  // that share the profile. Pages see it through the prefers-color-scheme media query.
  virtual HRESULT STDMETHODCALLTYPE put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME value) = 0;
};

// ---- Settings ----

struct ICoreWebView2Settings : IUnknown {
  static constexpr GUID iid = make_guid("e562e4f0-d7fa-43ac-8d71-c05150499f00");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* value) = 0;
  // Takes effect with the next navigation, not for the document already loaded. Settings of this
  // kind are therefore applied after the controller is created and before the first Navigate.
  virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* value) = 0;
  // Messages in both directions depend on this setting: with FALSE the page cannot reach
  // add_WebMessageReceived handlers and the host's PostWebMessage calls do not get through.
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* value) = 0;
  // Covers alert, confirm and prompt as drawn by the runtime.
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL value) = 0;
  // slot 9
  virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* value) = 0;
  // Covers the menu the runtime shows on a right click. A menu that the page draws itself is
  // unaffected.
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) = 0;
  // slot 15
  virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* value) = 0;
  // Objects given to AddHostObjectToScript can be reached by page script only while this is on. A
  // host that exposes none can switch it off.
  virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* value) = 0;
  // Concerns zooming by the user with the keyboard or mouse wheel. The host can still set the
  // factor through put_ZoomFactor.
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* value) = 0;
  // With FALSE a failed navigation leaves the view without the runtime's error page, so the host
  // has to show something itself when NavigationCompleted reports failure.
  virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL value) = 0;
};

// From here on each group of settings needs a successful QueryInterface. If the installed runtime
// refuses a version, the setting keeps the runtime's default, so a host that relies on the value
// must treat the refusal as not applied and not skip it silently.
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
  static constexpr GUID iid = make_guid("ee9a0f68-f46c-4e32-ac23-ef8cac224d2a");
  // slot 21
  virtual HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) = 0;
};

struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
  static constexpr GUID iid = make_guid("fdb5ab74-af33-4854-84f0-0a631deb5eba");
  // slot 23
  virtual HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* value) = 0;
  // Concerns shortcuts of the browser itself, such as find, print or reload. Ordinary editing keys
  // like copy and paste keep working, and AcceleratorKeyPressed remains the tool for deciding
  // about single keys.
  virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) = 0;
};

struct ICoreWebView2Settings4 : ICoreWebView2Settings3 {
  static constexpr GUID iid = make_guid("cb56846c-4168-4d53-b04f-03b6d6796ff2");
  // slot 25
  virtual HRESULT STDMETHODCALLTYPE get_IsPasswordAutosaveEnabled(BOOL* value) = 0;
  // Independent of general autofill below; a host that wants no stored form data has to turn off
  // both.
  virtual HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsGeneralAutofillEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL value) = 0;
};

struct ICoreWebView2Settings5 : ICoreWebView2Settings4 {
  static constexpr GUID iid = make_guid("183e7052-1d03-43a0-ab99-98e043b66b39");
  // slot 29
  virtual HRESULT STDMETHODCALLTYPE get_IsPinchZoomEnabled(BOOL* value) = 0;
  // Separate from put_IsZoomControlEnabled: pinch scales the view of the page and leaves the zoom
  // factor alone, so disabling one does not disable the other.
  virtual HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL value) = 0;
};

struct ICoreWebView2Settings6 : ICoreWebView2Settings5 {
  static constexpr GUID iid = make_guid("11cb3acd-9bc8-43b8-83bf-f40753714f87");
  // slot 31
  virtual HRESULT STDMETHODCALLTYPE get_IsSwipeNavigationEnabled(BOOL* value) = 0;
  // Concerns swiping on a touch device to move back or forward in the history, which an
  // application with its own navigation may want to prevent.
  virtual HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL value) = 0;
};

struct ICoreWebView2Settings7 : ICoreWebView2Settings6 {
  static constexpr GUID iid = make_guid("488dc902-35ef-42d2-bc7d-94b65c4bc49c");
  // slot 33; the value is a 32-bit flags enum.
  virtual HRESULT STDMETHODCALLTYPE get_HiddenPdfToolbarItems(std::uint32_t* value) = 0;
  // Replaces the whole set of flags. To add one bit, read the value, combine it with a bitwise or
  // and write the result: with 0x1 set and 0x4 wanted, the value to pass is 0x5, as passing 0x4
  // alone would clear the first.
  virtual HRESULT STDMETHODCALLTYPE put_HiddenPdfToolbarItems(std::uint32_t value) = 0;
};

struct ICoreWebView2Settings8 : ICoreWebView2Settings7 {
  static constexpr GUID iid = make_guid("9e6b0e8f-86ad-4e81-8147-a9b5edb68650");
  // slot 35
  virtual HRESULT STDMETHODCALLTYPE get_IsReputationCheckingRequired(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsReputationCheckingRequired(BOOL value) = 0;
};

struct ICoreWebView2Settings9 : ICoreWebView2Settings8 {
  static constexpr GUID iid = make_guid("0528a73b-e92d-49f4-927a-e547dddaa37d");
  // slot 37
  virtual HRESULT STDMETHODCALLTYPE get_IsNonClientRegionSupportEnabled(BOOL* value) = 0;
  // Lets page elements act as a title bar, for example as a drag area, through CSS. This matters
  // for windows that draw their own frame.
  virtual HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL value) = 0;
};

// ---- Web resource interception ----

struct ICoreWebView2Deferral : IUnknown {
  static constexpr GUID iid = make_guid("c10e7f7b-b585-46f0-a623-8befbf3e4ee0");
  // slot 3; call on the UI thread once the response is set.
  virtual HRESULT STDMETHODCALLTYPE Complete() = 0;
};

struct ICoreWebView2HttpHeadersCollectionIterator : IUnknown {
  static constexpr GUID iid = make_guid("0702fc30-f43b-47bb-ab52-a42cb552ad9f");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) = 0;
  // Must be asked before reading a header. An iterator over an empty collection answers FALSE at
  // once, and GetCurrentHeader then has nothing to return.
  virtual HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* hasCurrent) = 0;
  // The end of the list is reported through hasNext and not through the HRESULT, so a loop that
  // tests only for failure does not stop. With two headers the first call gives TRUE and the
  // second FALSE. Each GetCurrentHeader in between allocates two strings, name and value, and both
  // need freeing.
  virtual HRESULT STDMETHODCALLTYPE MoveNext(BOOL* hasNext) = 0;
};

struct ICoreWebView2HttpRequestHeaders : IUnknown {
  static constexpr GUID iid = make_guid("e86cac0e-5523-465c-b536-8fb9fc8c8c60");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) = 0;
  // A header name can occur more than once, and this form returns an iterator over the
  // occurrences, whereas GetHeader yields a single string.
  virtual HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value) = 0;
  // Asking this first separates a header that is absent from one that is present with an empty
  // value.
  virtual HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) = 0;
};

// Similar to the request's header interface but not interchangeable with it: Contains is slot 4
// here and slot 5 there, so a cast between the two would call the wrong method. There is no set or
// remove, only append.
struct ICoreWebView2HttpResponseHeaders : IUnknown {
  static constexpr GUID iid = make_guid("03c5ff5a-9b45-4a88-881c-89a9f328619c");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) = 0;
};

struct ICoreWebView2WebResourceRequest : IUnknown {
  static constexpr GUID iid = make_guid("97055cd4-512c-4264-8b5f-e3f446cea6a5");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) = 0;
  // Null stream: no body.
  virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
  // The stream is reference-counted and has a read position. Code that reads a body and then
  // passes the stream on has to rewind it first, or the next reader starts at the end.
  virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;
  // Returns the headers that belong to this request, as an object with a reference for the caller
  // to release.
  virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) = 0;
};

struct ICoreWebView2WebResourceResponse : IUnknown {
  static constexpr GUID iid = make_guid("aafcc94f-fa27-48fd-97df-830ef75aaec9");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;
  // Gives access to the headers after creation, which allows a header to be appended without
  // rebuilding the newline-separated text given to CreateWebResourceResponse.
  virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_StatusCode(int* statusCode) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_StatusCode(int statusCode) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reasonPhrase) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reasonPhrase) = 0;
};

struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
  static constexpr GUID iid = make_guid("453e667f-12c7-49d4-be6d-ddbe7956f57a");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) = 0;
  // The object comes from CreateWebResourceResponse of the environment. Without a deferral it must
  // be set before Invoke returns, as the runtime then looks at what is there.
  virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
  // For an answer that is not ready yet the order is: take the deferral inside Invoke, keep
  // references to it and to args, return, do the work, call put_Response, then Complete. Asking
  // for the deferral after Invoke has returned is too late, and a deferral that is never completed
  // leaves the request waiting.
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) = 0;
};

// The source kinds of a request (the document or a worker); a runtime of build 2365 or later.
struct ICoreWebView2WebResourceRequestedEventArgs2 : ICoreWebView2WebResourceRequestedEventArgs {
  // Reached by QueryInterface on the args that Invoke receives, as the handler's signature names
  // the first version only. A refusal means the source kind is unknown, not that the request came
  // from a document.
  static constexpr GUID iid = make_guid("9c562c24-b219-4d7f-92f6-b187fbbadd56");
  // slot 8
  virtual HRESULT STDMETHODCALLTYPE get_RequestedSourceKind(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS* value) = 0;
};

// ---- Event arguments ----

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  static constexpr GUID iid = make_guid("0f99a40c-e962-4207-9e92-e3d542eff849");
  // slot 3; `get_Source` is the sending document's URI.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) = 0;
  // Works for whatever value the page posted, including strings, which arrive quoted: a posted hi
  // is four characters here and two from TryGetWebMessageAsString.
  virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) = 0;
  // E_INVALIDARG when the page posted something other than a string.
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) = 0;
};

struct ICoreWebView2AcceleratorKeyPressedEventArgs : IUnknown {
  static constexpr GUID iid = make_guid("9f760f8a-fb79-42be-9990-7b56900fa9c7");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* keyEventKind) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtualKey) = 0;
  // The value has the layout of the lParam of a Windows key message. get_PhysicalKeyStatus gives
  // the same information split into fields, so callers need not extract bits such as the repeat
  // count.
  virtual HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* physicalKeyStatus) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
  // TRUE keeps the key from the page and the runtime.
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
  static constexpr GUID iid = make_guid("5b495469-e119-438a-9b18-7604f25f2e49");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* isRedirected) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** requestHeaders) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
  // TRUE stops the navigation. The type has no deferral, so the choice must be made from the data
  // at hand before Invoke returns.
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
  // The id ties together the starting, content loading and completed events of one navigation, and
  // a redirect raises another starting event with the same id. Comparing ids lets a host ignore a
  // late completion: if navigation 7 began after 6, a completed event for 6 says nothing about the
  // current page.
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) = 0;
};

struct ICoreWebView2ContentLoadingEventArgs : IUnknown {
  static constexpr GUID iid = make_guid("0c8a1275-9b6b-4901-87ad-70df25bafa6e");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* value) = 0;
  // Comes between the starting and completed events with the same id. Script added for new
  // documents has not run before this point.
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) = 0;
};

struct ICoreWebView2SourceChangedEventArgs : IUnknown {
  static constexpr GUID iid = make_guid("31e0e545-1dba-4266-8914-f63848a1f7d7");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL* value) = 0;
};

struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
  static constexpr GUID iid = make_guid("30d68b7d-20d9-4752-a9ca-ec8448fbb5c1");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* isSuccess) = 0;
  // Explains a failure, so it is read after get_IsSuccess has answered FALSE. A navigation that
  // was cancelled or replaced by another one also ends this way, which need not be an error worth
  // showing.
  virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* webErrorStatus) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) = 0;
};

// The HTTP status of a navigation that got an answer (an error status still counts as success).
struct ICoreWebView2NavigationCompletedEventArgs2 : ICoreWebView2NavigationCompletedEventArgs {
  // Obtained by QueryInterface on the completed event's args. It adds slot 6 after the three base
  // methods, and it lets a host notice a 404 even though get_IsSuccess said TRUE.
  static constexpr GUID iid = make_guid("fdf8b738-ee1e-4db2-a329-8d7d7b74d792");
  // slot 6
  virtual HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* value) = 0;
};

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
  static constexpr GUID iid = make_guid("8155a9a4-1474-4a86-8cae-151b0fa6b8ca");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) = 0;
};

struct ICoreWebView2BrowserProcessExitedEventArgs : IUnknown {
  static constexpr GUID iid = make_guid("1f00663f-af8c-4782-9cdd-dd01c52e34cb");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessExitKind(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND* value) = 0;
  // Compare with the id read earlier from the web view. The process is already gone, and Windows
  // may reuse its id, so the number serves for comparison and not for opening the process.
  virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) = 0;
};

// Note the published order: each setter comes before its getter.
struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
  static constexpr GUID iid = make_guid("34acb11c-fc37-4418-9132-f9c21d1eafb9");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  // Offers an existing web view as the target of the request, so that script in the opener gets a
  // working window object. It must belong to the same environment and not have been navigated yet.
  virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* newWindow) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** newWindow) = 0;
  // TRUE without a new window suppresses the popup, which is how a host can open the URI
  // elsewhere. If the event is left unhandled the runtime opens a window of its own. With the
  // setter at slot 6 and the getter at 7, swapping these lines would make the setter write through
  // a small integer taken as an address.
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) = 0;
  // Creating a second web view is asynchronous, so a host that wants to supply one takes a
  // deferral here, sets the new window from the creation callback and then completes it.
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures** value) = 0;
};

struct ICoreWebView2DownloadStartingEventArgs : IUnknown {
  static constexpr GUID iid = make_guid("e99bbe21-43e9-4544-a732-282764eafa60");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** downloadOperation) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
  // Cancelling differs from handling: TRUE here ends the download, while put_Handled only affects
  // what the user sees.
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
  // An absolute path including the file name.
  virtual HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* resultFilePath) = 0;
  // Replaces the path proposed by the runtime. It has to be set before Invoke returns, or before
  // Complete if a deferral was taken.
  virtual HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR resultFilePath) = 0;
  // TRUE hides the runtime's download interface; the download continues.
  virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
  // Lets the host ask for a location without blocking the event: take the deferral, return, show
  // the dialog, then set the path or cancel and call Complete.
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
};

// ---- Environment options (implemented by the host, see environment_options.hpp) ----
// Options2..8 each derive from IUnknown directly: one vtable each within the same object.

struct ICoreWebView2EnvironmentOptions : IUnknown {
  // The roles are reversed here: the runtime calls and the host implements. The getters must
  // therefore allocate their strings with CoTaskMemAlloc, because the runtime frees them;
  // returning a pointer to a literal or to a member's buffer would corrupt the heap.
  static constexpr GUID iid = make_guid("2fde08a8-1e9a-4766-8c05-95a9ceb9d1c5");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;
  // The last of eight methods, slots 3 to 10. The setters occupy slots in the vtable as well, so
  // an implementation has to provide them even if it fills in its values in another way.
  virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;
};

// The implementing object must answer QueryInterface for this id with the pointer to this base,
// which differs from the address of its sibling bases. Returning the wrong one would give the
// runtime another interface's vtable, with slot 3 expecting another kind of out-parameter.
struct ICoreWebView2EnvironmentOptions6 : IUnknown {
  static constexpr GUID iid = make_guid("57d29cc3-c84f-42a0-b0e2-effbd5e179de");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL value) = 0;
};

// An object that inherits several of these interfaces contains several IUnknown bases, so a direct
// conversion to IUnknown* is ambiguous. COM identity requires one fixed choice for the IUnknown
// query, while AddRef and Release share a single count.
struct ICoreWebView2EnvironmentOptions8 : IUnknown {
  static constexpr GUID iid = make_guid("7c7ecf51-e918-5caf-853c-e9a2bcc27775");
  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE value) = 0;
};

}  // namespace quillbox::host::win32::webview2

// Closes the region opened by QUILLBOX_WEBVIEW2_ABI_BEGIN at the top. Keep the two paired, and put
// new interfaces between them so that they are declared under the same conditions as the rest.
QUILLBOX_WEBVIEW2_ABI_END
