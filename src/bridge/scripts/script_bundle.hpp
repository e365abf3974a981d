// SPDX-License-Identifier: MIT
#pragma once
// The scripts installed in every page before its own scripts, in installation order.

#include <string>
#include <string_view>
#include <vector>

#include "bridge/platform_form.hpp"

namespace quillbox::bridge {

struct PageScript {
  std::string source;
  bool main_frame_only = true;
};

struct ScriptBundleOptions {
  std::string invoke_key;
  std::string window_label;
  std::string webview_label;
  bool freeze_prototype = false;             // the security setting that freezes Object.prototype
  bool use_https_scheme = false;             // the window's HTTPS-scheme setting
  std::vector<std::string> service_scripts;  // in service registration order
  PlatformForm form = platform_form;
  // Where the engine gives the host's scripts to other views too (the page's popups), the key
  // stays out of the invoke script and the host hands it to its own documents only, with
  // invoke_key_delivery.
  bool key_from_host = false;
};

// Renders the embedded scripts. Thread: any.
class ScriptBundle {
 public:
  static std::string bootstrap();
  // Rendered once per process, right after the key is generated. Without the key in it
  // (`key_in_script` false), commands wait until invoke_key_delivery has run in the document.
  static std::string invoke_script(std::string_view invoke_key, bool key_in_script = true);
  // Evaluated by the host in each document of its own web view once it has committed.
  static std::string invoke_key_delivery(std::string_view invoke_key);
  static std::string metadata(std::string_view window_label, std::string_view webview_label);
  // Freeze statement (when asked), pattern, ipc, core and event scripts, as one script.
  static std::string main_bundle(bool freeze_prototype, bool use_https_scheme, PlatformForm form = platform_form);
  // The service scripts of the event service.
  static std::string event_internals();

  // The first line of each script of the bundle: it ends the script in a document that is not
  // http, https or the program's own scheme.
  static std::string stand_down_check();
  // Bootstrap, invoke, metadata and main bundle (main frame only), then the service scripts,
  // each behind stand_down_check.
  static std::vector<PageScript> build(const ScriptBundleOptions& options);
};

// Name of the window property holding the page's listeners function.
inline constexpr std::string_view listeners_function_name = "__internal_unstable_listeners_function_id__";

}  // namespace quillbox::bridge
