// SPDX-License-Identifier: MIT
#include "gtk/web_view/own_view_gate.hpp"

#include <utility>

#include "embedded/host_own_view_check_js.hpp"
#include "embedded/host_own_view_gate_js.hpp"
#include "gtk/web_view/scheme_request.hpp"

namespace quillbox::host::detail {
namespace {

constexpr const char* scheme = "quillbox-view";
constexpr std::string_view answer = "own";
constexpr std::string_view script_marker = "/*__SCRIPT__*/";

std::string replace_once(std::string text, std::string_view from, std::string_view to) {
  if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& is_own = *static_cast<const OwnViewGate::OwnView*>(data);
  const bool own = is_own(webkit_uri_scheme_request_get_web_view(request));
  base::SchemeResponse response{
      own ? 200 : 403,
      {{"Content-Type", "text/plain"}, {"Cache-Control", "no-store"}, {"Access-Control-Allow-Origin", "*"}},
      {}};
  if (own) response.body.assign(answer.begin(), answer.end());
  finish_scheme_request(request, std::move(response));
}

void delete_own_view(gpointer data) { delete static_cast<OwnViewGate::OwnView*>(data); }

}  // namespace

OwnViewGate::OwnViewGate(WebKitWebContext* context, std::string word, OwnView is_own) : m_word(std::move(word)) {
  webkit_web_context_register_uri_scheme(context, scheme, &on_request, new OwnView(std::move(is_own)),
                                         &delete_own_view);
  // Secure, so that https pages may ask; never "local", which would block the request.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

std::string OwnViewGate::check_script() const {
  std::string script(embedded::host_own_view_check_js);
  script = replace_once(std::move(script), "__WORD__", m_word);
  script = replace_once(std::move(script), "__VIEW_URL__", std::string(scheme) + "://localhost/?");
  return replace_once(std::move(script), "__ANSWER__", answer);
}

std::string OwnViewGate::page_script(std::string_view source) const {
  std::string gate = replace_once(std::string(embedded::host_own_view_gate_js), "__WORD__", m_word);
  return replace_once(std::move(gate), script_marker, source);
}

std::string OwnViewGate::isolated_script(std::string_view source) {
  return "if (globalThis.__QUILLBOX_OWN_VIEW__ === true) (function () {\n" + std::string(source) +
         "\n}).call(globalThis);\n";
}

}  // namespace quillbox::host::detail
