// SPDX-License-Identifier: MIT
#pragma once
// Keeps the host's scripts to the host's own web view. WebKitGTK runs a view's user scripts in
// every popup related to it (the popups share the opener's web process and page group, and a
// content manager of their own changes nothing), while an unrelated view loses its opener and
// its first load. So each document asks the host, through a scheme of the gate's own, whether
// it belongs to the host's view, and every script of the host waits for the answer: in a popup
// none of them runs, and the page there finds nothing of the host.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

namespace quillbox::host::detail {

// Thread: UI.
class OwnViewGate {
 public:
  // Whether `view` is the host's own web view.
  using OwnView = std::function<bool(WebKitWebView* view)>;

  // Registers the gate's scheme with `context`, answered through `is_own`. `word` is the
  // host's secret for this web view (random, never shown to page code).
  OwnViewGate(WebKitWebContext* context, std::string word, OwnView is_own);

  // The script that must come first in the isolated world `world` of every frame.
  std::string check_script() const;
  // `source` for the page's world, run only in the host's own view.
  std::string page_script(std::string_view source) const;
  // `source` for the isolated world of check_script, run only in the host's own view.
  static std::string isolated_script(std::string_view source);

 private:
  std::string m_word;
};

}  // namespace quillbox::host::detail
