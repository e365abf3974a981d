// SPDX-License-Identifier: MIT
#pragma once
// Shared pieces of our own declaration of the web-view runtime's COM interface: GUID literals, the
// value types and enums that cross the interface, and the warning setup every interface header needs.
// All enums are 32 bits wide, as the runtime expects; BOOL is the 32-bit Win32 BOOL.

#include <windows.h>
#include <eventtoken.h>
#include <objidl.h>
#include <unknwn.h>

#include <cstdint>

// COM interfaces are released through Release(), never deleted through a base pointer, and a virtual
// destructor would add a vtable slot the runtime does not have.
#define QUILLBOX_WEBVIEW2_ABI_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wnon-virtual-dtor\"")
#define QUILLBOX_WEBVIEW2_ABI_END _Pragma("GCC diagnostic pop")

namespace quillbox::host::win32::webview2 {

namespace detail {

consteval unsigned hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  throw "not a hex digit";  // a compile error in a consteval context
}

consteval unsigned long long hex_field(const char* text, int digits) {
  unsigned long long value = 0;
  for (int i = 0; i < digits; ++i) value = value * 16 + hex_value(text[i]);
  return value;
}

}  // namespace detail

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" at compile time, so IIDs are written as published.
consteval GUID make_guid(const char (&text)[37]) {
  if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') throw "malformed GUID";
  GUID guid{};
  guid.Data1 = static_cast<unsigned long>(detail::hex_field(text, 8));
  guid.Data2 = static_cast<unsigned short>(detail::hex_field(text + 9, 4));
  guid.Data3 = static_cast<unsigned short>(detail::hex_field(text + 14, 4));
  guid.Data4[0] = static_cast<unsigned char>(detail::hex_field(text + 19, 2));
  guid.Data4[1] = static_cast<unsigned char>(detail::hex_field(text + 21, 2));
  for (int i = 0; i < 6; ++i) guid.Data4[2 + i] = static_cast<unsigned char>(detail::hex_field(text + 24 + 2 * i, 2));
  return guid;
}

// The IID of an interface: its static `iid` member; IUnknown's is the COM constant.
template <class Interface>
inline constexpr GUID iid_of = Interface::iid;
template <>
inline constexpr GUID iid_of<IUnknown> = make_guid("00000000-0000-0000-c000-000000000046");

// Passed by value to put_DefaultBackgroundColor; alpha 0 or 255 only.
struct COREWEBVIEW2_COLOR {
  BYTE A;
  BYTE R;
  BYTE G;
  BYTE B;
};
static_assert(sizeof(COREWEBVIEW2_COLOR) == 4);
static_assert(sizeof(EventRegistrationToken) == 8);

enum class COREWEBVIEW2_WEB_RESOURCE_CONTEXT : std::int32_t {
  all = 0,
  document = 1,
  stylesheet = 2,
  image = 3,
  media = 4,
  font = 5,
  script = 6,
  xml_http_request = 7,
  fetch = 8,
  text_track = 9,
  event_source = 10,
  websocket = 11,
  manifest = 12,
  signed_exchange = 13,
  ping = 14,
  csp_violation_report = 15,
  other = 16,
};

// Bit flags.
enum class COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS : std::uint32_t {
  none = 0,
  document = 1,
  shared_worker = 2,
  service_worker = 4,
  all = 0xffffffffu,
};

enum class COREWEBVIEW2_MOVE_FOCUS_REASON : std::int32_t { programmatic = 0, next = 1, previous = 2 };

enum class COREWEBVIEW2_PREFERRED_COLOR_SCHEME : std::int32_t { automatic = 0, light = 1, dark = 2 };

enum class COREWEBVIEW2_SCROLLBAR_STYLE : std::int32_t { standard = 0, fluent_overlay = 1 };

enum class COREWEBVIEW2_CHANNEL_SEARCH_KIND : std::int32_t { most_stable = 0, least_stable = 1 };

// Bit flags.
enum class COREWEBVIEW2_RELEASE_CHANNELS : std::uint32_t { none = 0, stable = 1, beta = 2, dev = 4, canary = 8 };

enum class COREWEBVIEW2_DOWNLOAD_STATE : std::int32_t { in_progress = 0, interrupted = 1, completed = 2 };

enum class COREWEBVIEW2_PROCESS_FAILED_KIND : std::int32_t {
  browser_process_exited = 0,
  render_process_exited = 1,
  render_process_unresponsive = 2,
  frame_render_process_exited = 3,
  utility_process_exited = 4,
  sandbox_helper_process_exited = 5,
  gpu_process_exited = 6,
  ppapi_plugin_process_exited = 7,
  ppapi_broker_process_exited = 8,
  unknown_process_exited = 9,
};

enum class COREWEBVIEW2_KEY_EVENT_KIND : std::int32_t {
  key_down = 0,
  key_up = 1,
  system_key_down = 2,
  system_key_up = 3
};

struct COREWEBVIEW2_PHYSICAL_KEY_STATUS {
  std::uint32_t RepeatCount;
  std::uint32_t ScanCode;
  BOOL IsExtendedKey;
  BOOL IsMenuKeyDown;
  BOOL WasKeyDown;
  BOOL IsKeyReleased;
};
static_assert(sizeof(COREWEBVIEW2_PHYSICAL_KEY_STATUS) == 24);

enum class COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND : std::int32_t { deny = 0, allow = 1, deny_cors = 2 };

// Why a navigation failed (NavigationCompleted with IsSuccess FALSE).
enum class COREWEBVIEW2_WEB_ERROR_STATUS : std::int32_t {
  unknown = 0,
  certificate_common_name_is_incorrect = 1,
  certificate_expired = 2,
  client_certificate_contains_errors = 3,
  certificate_revoked = 4,
  certificate_is_invalid = 5,
  server_unreachable = 6,
  timeout = 7,
  error_http_invalid_server_response = 8,
  connection_aborted = 9,
  connection_reset = 10,
  disconnected = 11,  // the internet connection was lost
  cannot_connect = 12,
  host_name_not_resolved = 13,
  operation_canceled = 14,  // also a navigation that another one replaced
  redirect_failed = 15,
  unexpected_error = 16,
  valid_authentication_credentials_required = 17,
  valid_proxy_authentication_required = 18,
};

enum class COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND : std::int32_t { normal = 0, failed = 1 };

static_assert(sizeof(COREWEBVIEW2_WEB_RESOURCE_CONTEXT) == 4 && sizeof(COREWEBVIEW2_MOVE_FOCUS_REASON) == 4 &&
              sizeof(COREWEBVIEW2_SCROLLBAR_STYLE) == 4 && sizeof(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS) == 4);

}  // namespace quillbox::host::win32::webview2
