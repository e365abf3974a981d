// SPDX-License-Identifier: MIT
#include "app/services/menu_accelerator.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>

namespace quillbox::app::services {
namespace {

// Translates a page's accelerator text into an Accelerator and from there into the forms that
// menus need. parse_accelerator splits the text at plus signs, collects modifier flags and lets
// canonical_key settle one spelling of the key: an upper-case letter or digit, F1 to F24, or a GTK
// key name. The other functions depend on that spelling, so a key name added to named_keys also
// needs an entry in virtual_keys. Nothing is shared but the constant tables.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Named keys: the page's spelling (lower case) and GTK's key name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> named_keys = {{
    {"enter", "Return"},        {"return", "Return"}, {"tab", "Tab"},       {"space", "space"},
    {"backspace", "BackSpace"}, {"delete", "Delete"}, {"escape", "Escape"}, {"esc", "Escape"},
    {"insert", "Insert"},       {"home", "Home"},     {"end", "End"},       {"pageup", "Page_Up"},
    {"pagedown", "Page_Down"},  {"up", "Up"},         {"down", "Down"},     {"left", "Left"},
    {"right", "Right"},         {"plus", "plus"},     {"minus", "minus"},   {"comma", "comma"},
    {"period", "period"},       {"slash", "slash"},
}};

// Returns nothing for an unknown key, which parse_accelerator turns into its error. Letter case
// does not matter in the input.
std::optional<std::string> canonical_key(std::string_view key) {
  if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])) != 0) {
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))));
  }
  const std::string name = lower(key);
  // Takes function keys before the table lookup. A lone F never gets here, having matched as a
  // letter, and no named key of two or three characters starts with f, so failing early loses
  // nothing.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    int number = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (std::isdigit(static_cast<unsigned char>(name[i])) == 0) return std::nullopt;
      number = number * 10 + (name[i] - '0');
    }
    // Rebuilding the name from the number gives one spelling, so f05 also becomes F5.
    if (number >= 1 && number <= 24) return "F" + std::to_string(number);
    return std::nullopt;
  }
  for (const auto& [page, gtk] : named_keys) {
    if (page == name) return std::string(gtk);
  }
  return std::nullopt;
}

// The named keys' Windows virtual-key codes, by GTK key name (the punctuation ones as on a US
// layout).
constexpr std::array<std::pair<std::string_view, std::uint16_t>, 20> virtual_keys = {{
    {"Return", 0x0D},    {"Tab", 0x09},    {"space", 0x20}, {"BackSpace", 0x08}, {"Delete", 0x2E},
    {"Escape", 0x1B},    {"Insert", 0x2D}, {"Home", 0x24},  {"End", 0x23},       {"Page_Up", 0x21},
    {"Page_Down", 0x22}, {"Up", 0x26},     {"Down", 0x28},  {"Left", 0x25},      {"Right", 0x27},
    {"plus", 0xBB},      {"minus", 0xBD},  {"comma", 0xBC}, {"period", 0xBE},    {"slash", 0xBF},
}};

}  // namespace

// Expects a key as canonical_key spells it; a key that matches nothing, such as an empty one,
// gives 0.
std::uint16_t windows_virtual_key(const Accelerator& accelerator) {
  const std::string& key = accelerator.key;
  // Letters and digits are their own upper-case character codes.
  if (key.size() == 1) return static_cast<std::uint16_t>(static_cast<unsigned char>(key[0]));
  if (key.size() >= 2 && key[0] == 'F' && std::isdigit(static_cast<unsigned char>(key[1])) != 0) {
    // The function key codes are consecutive: F5 gives 0x70 + 5 - 1 = 0x74, and F24 gives 0x87.
    return static_cast<std::uint16_t>(0x70 + std::stoi(key.substr(1)) - 1);  // VK_F1 onwards
  }
  for (const auto& [name, code] : virtual_keys) {
    if (name == key) return code;
  }
  return 0;
}

result<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator out;
  const auto invalid = [&] { return fail("invalid accelerator `" + std::string(text) + "`"); };
  std::size_t start = 0;
  bool have_key = false;
  // start may equal the length, so that a text ending in a separator, such as "Ctrl+", yields an
  // empty token and is refused. An empty text is refused the same way.
  while (start <= text.size()) {
    const std::size_t plus = text.find('+', start);
    std::string_view token = text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    // "Ctrl++" names the plus key.
    if (token.empty() && plus != std::string_view::npos && plus + 1 == text.size()) token = "plus";
    // The key must come last and be the only one, so "A+Ctrl" and "A+B" fail. Repeated modifiers
    // just set the same flag again.
    if (token.empty() || have_key) return invalid();
    const std::string name = lower(token);
    if (name == "ctrl" || name == "control" || name == "cmdorctrl" || name == "commandorcontrol") {
      out.control = true;
    } else if (name == "shift") {
      out.shift = true;
    } else if (name == "alt" || name == "option") {
      out.alt = true;
    } else if (name == "super" || name == "cmd" || name == "command" || name == "meta") {
      out.super = true;
    } else {
      auto key = canonical_key(token);
      if (!key) return invalid();
      out.key = std::move(*key);
      have_key = true;
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
    // For "Ctrl++" the key token ends at the final plus. Without this stop the loop would read one
    // more, empty token and refuse the text.
    if (token == "plus" && start == text.size()) break;
  }
  if (!have_key) return invalid();
  return out;
}

// Modifiers come out in a fixed order whatever order the page wrote: "Shift+Ctrl+S" becomes
// "<Control><Shift>s".
std::string gtk_accelerator_text(const Accelerator& accelerator) {
  std::string out;
  if (accelerator.control) out += "<Control>";
  if (accelerator.shift) out += "<Shift>";
  if (accelerator.alt) out += "<Alt>";
  if (accelerator.super) out += "<Super>";
  out += accelerator.key.size() == 1 ? lower(accelerator.key) : accelerator.key;
  return out;
}

std::string display_accelerator_text(const Accelerator& accelerator) {
  std::string out;
  if (accelerator.control) out += "Ctrl+";
  if (accelerator.shift) out += "Shift+";
  if (accelerator.alt) out += "Alt+";
  if (accelerator.super) out += "Win+";
  std::string key = accelerator.key;
  // Turns the GTK name back into the page's spelling, and the first match wins. Table order
  // therefore decides the label: Return shows as "Enter" and Escape as "Escape", not "Esc".
  // Letters, digits and function keys match nothing and stay as they are.
  for (const auto& [page, gtk] : named_keys) {
    if (gtk == key) {
      key = std::string(page);
      key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
      break;
    }
  }
  return out + key;
}

}  // namespace quillbox::app::services
