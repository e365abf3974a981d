// SPDX-License-Identifier: MIT
#include "bridge/scripts/script_bundle.hpp"

#include "bridge/channel/reply_channel.hpp"
#include "bridge/platform_form.hpp"
#include "bridge/scripts/script_template.hpp"
#include "embedded/bootstrap_js.hpp"
#include "embedded/captured_natives_js.hpp"
#include "embedded/core_js.hpp"
#include "embedded/event_internals_js.hpp"
#include "embedded/event_js.hpp"
#include "embedded/freeze_prototype_js.hpp"
#include "embedded/invoke_js.hpp"
#include "embedded/ipc_js.hpp"
#include "embedded/metadata_js.hpp"
#include "embedded/pattern_js.hpp"

namespace quillbox::bridge {

// Assembles the bridge's page scripts as source text from embedded JavaScript, filling
// placeholders through render_template where a script has them. build fixes the order: bootstrap,
// invoke, metadata and main bundle, then the service scripts, each prefixed with the same document
// check. The invoke key travels either inside the invoke script or later through
// invoke_key_delivery. The functions are static and share no state.
std::string ScriptBundle::bootstrap() { return std::string(embedded::bootstrap_js); }

std::string ScriptBundle::invoke_script(std::string_view invoke_key, bool key_in_script) {
  // js_string adds the quotes, while the bare null is pasted as JavaScript's null value, so the
  // script can tell a missing key from a string.
  const std::string key = key_in_script ? js_string(invoke_key) : "null";
  return render_template(embedded::invoke_js,
                         {{"invoke_key", key}, {"captured_natives", embedded::captured_natives_js}});
}

// Looks for the receiving function at once and then every 10 ms, up to 500 more times, so it gives
// up silently after about five seconds.
std::string ScriptBundle::invoke_key_delivery(std::string_view invoke_key) {
  // The document's scripts normally ran before this arrives; should they not have, it waits for
  // them. The key stays inside this closure either way.
  return "(function deliver(tries) { const take = window.__QUILLBOX_INVOKE_KEY__;"
         " if (typeof take === 'function') take(" +
         js_string(invoke_key) +
         ");"
         " else if (tries < 500) setTimeout(() => deliver(tries + 1), 10); })(0);";
}

std::string ScriptBundle::metadata(std::string_view window_label, std::string_view webview_label) {
  // The template values are views, so these strings must stay alive until render_template returns.
  const std::string window = js_string(window_label);
  const std::string webview = js_string(webview_label);
  return render_template(embedded::metadata_js, {{"window_label", window}, {"webview_label", webview}});
}

// The parts run as one script, so an uncaught error in one stops those after it. The freeze goes
// first, so the parts behind it run with its effect in place. The newlines keep a line comment at
// the end of one part from swallowing the start of the next.
std::string ScriptBundle::main_bundle(bool freeze_prototype, bool use_https_scheme, PlatformForm form) {
  std::string bundle;
  if (freeze_prototype) {
    bundle += embedded::freeze_prototype_js;
    bundle += '\n';
  }
  bundle += embedded::pattern_js;
  bundle += '\n';
  bundle += embedded::ipc_js;
  bundle += '\n';
  const std::string web_scheme = js_string(use_https_scheme ? "https" : "http");
  // The flag is pasted as a bare JavaScript boolean, the scheme as a quoted string.
  bundle += render_template(embedded::core_js, {{"scheme_as_subdomain", form.scheme_as_subdomain ? "true" : "false"},
                                                {"web_scheme", web_scheme}});
  bundle += '\n';
  bundle += embedded::event_js;
  return bundle;
}

std::string ScriptBundle::event_internals() { return std::string(embedded::event_internals_js); }

// location.protocol includes the colon, hence the ':' after the scheme name. For about:blank it is
// "about:", which is not in the list, so the script throws.
std::string ScriptBundle::stand_down_check() {
  // The host's own documents (its status screen, shown as about:blank) and anything else that is
  // not a page of the network or of the program's own scheme get no bridge: the script ends
  // before it defines anything.
  return "if (!['http:', 'https:', '" + std::string(asset_scheme) +
         ":'].includes(location.protocol)) throw new Error('no bridge in this document');\n";
}

std::vector<PageScript> ScriptBundle::build(const ScriptBundleOptions& options) {
  std::vector<PageScript> scripts;
  // An uncaught throw ends only the script it occurs in, so every script needs its own copy of the
  // check.
  const std::string check = stand_down_check();
  scripts.push_back({check + bootstrap(), true});
  scripts.push_back({check + invoke_script(options.invoke_key, !options.key_from_host), true});
  scripts.push_back({check + metadata(options.window_label, options.webview_label), true});
  scripts.push_back({check + main_bundle(options.freeze_prototype, options.use_https_scheme, options.form), true});
  // False lets service scripts run in subframes as well, unlike the four above.
  for (const std::string& script : options.service_scripts) scripts.push_back({check + script, false});
  return scripts;
}

}  // namespace quillbox::bridge
