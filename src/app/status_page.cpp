// SPDX-License-Identifier: MIT
#include "app/status_page.hpp"

#include <string>

namespace quillbox::app {
namespace {

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string seconds_text(long long seconds) {
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// The window icon's own drawing (a ring with a tail on a blue field), as a vector so that it is
// sharp at every scale.
constexpr std::string_view icon_svg =
    R"svg(<svg class="icon" viewBox="0 0 32 32" width="64" height="64" aria-hidden="true">)svg"
    R"svg(<defs><linearGradient id="field" x1="0" y1="0" x2="0" y2="1">)svg"
    R"svg(<stop offset="0" stop-color="#2a5db0"/><stop offset="1" stop-color="#17366e"/></linearGradient></defs>)svg"
    R"svg(<rect width="32" height="32" rx="6" fill="url(#field)"/>)svg"
    R"svg(<circle cx="15" cy="15" r="8.5" fill="none" stroke="#fff" stroke-width="4"/>)svg"
    R"svg(<line x1="18.5" y1="18.5" x2="26" y2="26" stroke="#fff" stroke-width="4" stroke-linecap="round"/></svg>)svg";

constexpr std::string_view style =
    ":root{color-scheme:light dark;--bg:#f4f6fa;--card:#fff;--text:#1c2430;--muted:#5a6472;--accent:#2a5db0}"
    "@media (prefers-color-scheme:dark){:root{--bg:#15181d;--card:#1f242b;--text:#e8ecf1;--muted:#a3acb8;"
    "--accent:#6b9be8}}"
    "html,body{height:100%;margin:0}"
    "body{display:flex;align-items:center;justify-content:center;background:var(--bg);color:var(--text);"
    "font:15px/1.5 system-ui,-apple-system,'Segoe UI',Cantarell,'Noto Sans',sans-serif}"
    "main{max-width:30em;margin:1em;padding:2.2em 2.4em;background:var(--card);border-radius:12px;"
    "box-shadow:0 2px 12px rgba(0,0,0,.12);text-align:center}"
    ".product{margin:.6em 0 0;color:var(--muted);font-size:.9em;letter-spacing:.02em}"
    "h1{margin:.4em 0 .3em;font-size:1.35em;font-weight:600}"
    "p{margin:.4em 0;color:var(--muted)}"
    ".retry{display:inline-block;margin-top:1.2em;padding:.55em 1.8em;border-radius:6px;background:var(--accent);"
    "color:#fff;text-decoration:none;font-weight:600}"
    ".retry:focus{outline:2px solid var(--text);outline-offset:2px}";

}  // namespace

StatusWords status_words(std::string_view name, const host::StatusScreen& screen) {
  const std::string product(name);
  StatusWords words;
  switch (screen.failure) {
    case host::LoadFailure::offline:
      words.heading = "You are offline";
      words.explanation = product + " needs a network connection. It connects again as soon as the network is back.";
      break;
    case host::LoadFailure::unreachable:
      words.heading = product + " can\u2019t reach its server";
      words.explanation =
          "The server could not be reached. Check your internet connection; " + product + " keeps trying.";
      break;
    case host::LoadFailure::server_error:
      words.heading = "The server is having trouble";
      words.explanation = "The server answered with an error" +
                          (screen.http_status ? " (HTTP " + std::to_string(*screen.http_status) + ")" : std::string()) +
                          ". This is usually over soon.";
      break;
    case host::LoadFailure::timed_out:
      words.heading = "The server is taking too long";
      words.explanation = "The server did not answer in time. " + product + " keeps trying.";
      break;
    case host::LoadFailure::crashed:
      words.heading = "The page keeps stopping";
      words.explanation = product +
                          " reloaded the page, but it stopped working again each time. Press Retry to try "
                          "once more.";
      break;
  }
  if (screen.retry_in) words.retry_note = "Trying again in " + seconds_text(screen.retry_in->count()) + ".";
  return words;
}

std::string render_status_page(std::string_view name, const host::StatusScreen& screen) {
  const StatusWords words = status_words(name, screen);
  const std::string_view url = screen.retry_url;
  const bool linkable = url.starts_with("https://") || url.starts_with("http://");
  std::string html;
  html += "<!DOCTYPE html><html><head><meta charset=\"utf-8\">";
  // Nothing in this document runs or loads anything: it is the host's, not the application's.
  html += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">";
  html += "<meta name=\"color-scheme\" content=\"light dark\">";
  html += "<title>" + escape_html(name) + "</title><style>";
  html += style;
  html += "</style></head><body><main role=\"alert\">";
  html += icon_svg;
  html += "<p class=\"product\">" + escape_html(name) + "</p>";
  html += "<h1>" + escape_html(words.heading) + "</h1>";
  html += "<p>" + escape_html(words.explanation) + "</p>";
  if (!words.retry_note.empty()) html += "<p class=\"note\">" + escape_html(words.retry_note) + "</p>";
  if (linkable) html += "<a class=\"retry\" id=\"retry\" href=\"" + escape_html(url) + "\">Retry</a>";
  html += "</main></body></html>";
  return html;
}

}  // namespace quillbox::app
