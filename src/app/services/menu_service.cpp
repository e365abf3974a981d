// SPDX-License-Identifier: MIT
#include "app/services/menu_service.hpp"

#include <array>
#include <utility>

#include "app/services/menu_accelerator.hpp"

namespace quillbox::app::services {
namespace {

using bridge::argument;
using bridge::CommandInvocation;

constexpr std::array<std::string_view, 22> menu_commands = {"new",
                                                            "append",
                                                            "prepend",
                                                            "insert",
                                                            "remove",
                                                            "remove_at",
                                                            "items",
                                                            "get",
                                                            "text",
                                                            "set_text",
                                                            "is_enabled",
                                                            "set_enabled",
                                                            "is_checked",
                                                            "set_checked",
                                                            "set_accelerator",
                                                            "set_icon",
                                                            "create_default",
                                                            "popup",
                                                            "set_as_window_menu",
                                                            "set_as_app_menu",
                                                            "set_as_help_menu_for_nsapp",
                                                            "set_as_windows_menu_for_nsapp"};

// Gives the array [rid, id, kind name], the form in which existing items are reported to the page.
nlohmann::json item_json(const MenuNode& node) { return {node.rid, node.id, menu_kind_name(node.kind)}; }

// A missing key and an explicit null both give the fallback, while a value of the wrong type fails
// with the key in the message. {"enabled": null} therefore reads as the fallback true in create.
template <class T>
result<T> member(const nlohmann::json& options, std::string_view key, const T& fallback) {
  const auto it = options.find(key);
  if (it == options.end() || it->is_null()) return fallback;
  auto value = bridge::read_json<T>(*it);
  if (!value) return fail("invalid menu option `" + std::string(key) + "`: " + value.error().text);
  return value;
}

// An icon given as an image resource id, encoded bytes, a file path, or raw pixels
// ({"rgba": [...], "width": w, "height": h}).
result<std::shared_ptr<Image>> icon_from(const nlohmann::json& value, bridge::ResourceTable& table,
                                         const ReadScope& files) {
  if (value.is_null()) return std::shared_ptr<Image>();
  if (value.is_number_integer()) {
    auto rid = bridge::read_json<std::uint32_t>(value);
    if (!rid) return unexpected(rid.error());
    auto image = table.get<Image>(*rid);
    if (!image) return unexpected(image.error());
    return *image;
  }
  if (value.is_array()) {
    auto bytes = bridge::read_json<std::vector<std::uint8_t>>(value);
    if (!bytes) return unexpected(bytes.error());
    auto image = decode_image(*bytes);
    if (!image) return unexpected(image.error());
    return std::make_shared<Image>(std::move(*image));
  }
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    auto bytes = read_scoped_file(text, files, max_image_bytes);
    if (!bytes) return fail("failed to read image file " + text + ": " + bytes.error().text);
    auto image = decode_image(*bytes);
    if (!image) return unexpected(image.error());
    return std::make_shared<Image>(std::move(*image));
  }
  if (value.is_object()) {
    auto rgba = member<std::vector<std::uint8_t>>(value, "rgba", {});
    if (!rgba) return unexpected(rgba.error());
    auto width = member<std::uint32_t>(value, "width", 0);
    if (!width) return unexpected(width.error());
    auto height = member<std::uint32_t>(value, "height", 0);
    if (!height) return unexpected(height.error());
    auto image = Image::from_rgba(std::move(*rgba), *width, *height);
    if (!image) return unexpected(image.error());
    return std::make_shared<Image>(std::move(*image));
  }
  return fail("invalid menu icon: expected an image resource id, bytes, a path or RGBA pixels");
}

// A predefined item: its name ("Copy"), or a one-member map of the name and its details
// ({"About": {"name": ..., "version": ...}}; null details take the defaults).
result<std::pair<PredefinedItem, AboutInfo>> predefined_from(const nlohmann::json& value, const AboutInfo& defaults) {
  std::string name;
  const nlohmann::json* details = nullptr;
  if (value.is_string()) {
    name = value.get<std::string>();
  } else if (value.is_object() && value.size() == 1) {
    name = value.begin().key();
    details = &value.begin().value();
  } else {
    return fail("invalid predefined menu item");
  }
  const auto item = predefined_item_from_name(name);
  if (!item) return fail("unknown predefined menu item `" + name + "`");
  AboutInfo about;
  // The defaults are laid down first and the page's details written over them, so a plain "About"
  // or {"About": null} keeps them all.
  if (*item == PredefinedItem::about) about = defaults;
  // Only About takes details: {"Copy": null} is accepted, {"Copy": {}} is refused.
  if (details && !details->is_null()) {
    if (*item != PredefinedItem::about || !details->is_object()) return fail("invalid predefined menu item");
    // The pointers lead into `about`, and each field's present value is its own fallback.
    // {"About": {"version": "2.0"}} thus replaces the version and keeps the default name.
    for (auto [key, field] : {std::pair{"name", &about.name}, std::pair{"version", &about.version},
                              std::pair{"copyright", &about.copyright}, std::pair{"comments", &about.comments},
                              std::pair{"license", &about.license}, std::pair{"website", &about.website}}) {
      auto text = member<std::string>(*details, key, *field);
      if (!text) return unexpected(text.error());
      *field = std::move(*text);
    }
    auto authors = member<std::vector<std::string>>(*details, "authors", about.authors);
    if (!authors) return unexpected(authors.error());
    about.authors = std::move(*authors);
  }
  return std::pair{*item, std::move(about)};
}

// The kind of an item given inline as options.
MenuNode::Kind inline_kind(const nlohmann::json& options) {
  // The first key present decides, whatever its value, so the order matters: options with both
  // "items" and "checked" make a submenu, and one with "checked" and "icon" makes a check item.
  if (options.contains("items")) return MenuNode::Kind::submenu;
  if (options.contains("item")) return MenuNode::Kind::predefined;
  if (options.contains("checked")) return MenuNode::Kind::check;
  if (options.contains("icon")) return MenuNode::Kind::icon;
  return MenuNode::Kind::item;
}

}  // namespace

MenuService::MenuService(MenuServiceOptions options) : m(std::move(options)) {}

// Returns true for a known command even when posting fails, since the invocation has then been
// answered by the rejection.
bool MenuService::handle(CommandInvocation& invocation) {
  bool known = false;
  for (std::string_view name : menu_commands) known = known || name == invocation.command();
  if (!known) return false;
  // The job holds a shared_ptr to the service, which keeps it alive until the job has run.
  // shared_from_this requires that the service is itself owned by a shared_ptr.
  auto posted = m.post_to_ui([self = shared_from_this(), invocation] { answer(invocation, self->run(invocation)); });
  if (!posted) invocation.reject(posted.error().text);
  return true;
}

// Builds a node from its options and adds it to the table as the last step, so a node with a bad
// option returns an error before it gets a resource id.
result<std::shared_ptr<MenuNode>> MenuService::create(const CommandInvocation& invocation, bridge::ResourceTable& table,
                                                      MenuNode::Kind kind, const nlohmann::json& options,
                                                      bridge::Channel handler) {
  if (!options.is_null() && !options.is_object()) return fail("invalid menu options: expected a map");
  // Null options become an empty map so that the lookups below need no special case.
  const nlohmann::json opts = options.is_null() ? nlohmann::json::object() : options;
  auto node = std::make_shared<MenuNode>();
  node->kind = kind;
  node->handler = std::move(handler);
  auto id = member<std::string>(opts, "id", "");
  if (!id) return unexpected(id.error());
  // The counter moves on only when the page gave no id or an empty one.
  node->id = id->empty() ? "quillbox-menu-" + std::to_string(m_next_id++) : *id;
  auto text = member<std::string>(opts, "text", "");
  if (!text) return unexpected(text.error());
  node->text = *text;
  auto enabled = member<bool>(opts, "enabled", true);
  if (!enabled) return unexpected(enabled.error());
  node->enabled = *enabled;
  auto checked = member<bool>(opts, "checked", false);
  if (!checked) return unexpected(checked.error());
  // Other kinds ignore the option and stay unchecked.
  node->checked = kind == MenuNode::Kind::check && *checked;
  auto accelerator = member<std::optional<std::string>>(opts, "accelerator", std::nullopt);
  if (!accelerator) return unexpected(accelerator.error());
  if (*accelerator) {
    // Parsing here is only a check. The node keeps the page's own text, and the parsed value is
    // dropped.
    if (auto parsed = parse_accelerator(**accelerator); !parsed) return unexpected(parsed.error());
    node->accelerator = *accelerator;
  }
  if (kind == MenuNode::Kind::icon && opts.contains("icon")) {
    auto icon = icon_from(opts["icon"], table, m.files);
    if (!icon) return unexpected(icon.error());
    node->icon = std::move(*icon);
  }
  if (kind == MenuNode::Kind::predefined) {
    // Without "item" the node becomes a separator. An explicit null is not replaced by that
    // default and fails in predefined_from.
    auto predefined = predefined_from(opts.value("item", nlohmann::json("Separator")), m.about);
    if (!predefined) return unexpected(predefined.error());
    node->predefined = predefined->first;
    node->about = std::move(predefined->second);
    // Text from the page wins. Otherwise About takes the application's name when there is one, and
    // other items take their standard text.
    if (node->text.empty()) {
      node->text = node->predefined == PredefinedItem::about && !node->about.name.empty()
                       ? "About " + node->about.name
                       : predefined_item_text(node->predefined);
    }
  }
  if (node->is_container() && opts.contains("items")) {
    if (!opts["items"].is_array()) return fail("invalid menu option `items`: expected a sequence");
    for (const auto& entry : opts["items"]) {
      // An entry may be a reference to an existing item or the options of a new one, which leads
      // back into create, so menus can be nested to any depth.
      auto child = item_argument(invocation, table, entry);
      if (!child) return unexpected(child.error());
      if (menu_contains(**child, *node)) return fail("a menu cannot hold itself");
      node->items.push_back(std::move(*child));
    }
  }
  // The table shares ownership of the node, and the id it returns is stored in the node for later
  // replies.
  node->rid = table.add(node);
  return node;
}

result<std::shared_ptr<MenuNode>> MenuService::item_argument(const CommandInvocation& invocation,
                                                             bridge::ResourceTable& table,
                                                             const nlohmann::json& value) {
  // [rid, kind] of an existing item, or the options of a new one.
  if (value.is_array() && !value.empty() && value[0].is_number_integer()) {
    auto rid = bridge::read_json<std::uint32_t>(value[0]);
    if (!rid) return unexpected(rid.error());
    auto node = table.get<MenuNode>(*rid);
    if (!node) return unexpected(node.error());
    if ((*node)->kind == MenuNode::Kind::menu) return fail("a menu can only be added as a submenu");
    return *node;
  }
  if (value.is_object()) return create(invocation, table, inline_kind(value), value, bridge::Channel());
  return fail("invalid menu item: expected [rid, kind] or item options");
}

JsonResult MenuService::run(const CommandInvocation& invocation) {
  const std::string& command = invocation.command();
  if (command == "set_as_app_menu" || command == "set_as_help_menu_for_nsapp" ||
      command == "set_as_windows_menu_for_nsapp") {
    // Application-wide menus exist only on macOS.
    return nullptr;
  }
  auto table = m.tables->table(invocation.webview().label());

  if (command == "new") {
    auto kind_name = argument<std::string>(invocation, "kind");
    if (!kind_name) return unexpected(kind_name.error());
    const auto kind = menu_kind_from_name(*kind_name);
    if (!kind) return fail("unknown menu item kind `" + *kind_name + "`");
    auto options = argument<std::optional<nlohmann::json>>(invocation, "options");
    if (!options) return unexpected(options.error());
    auto handler = argument<std::optional<nlohmann::json>>(invocation, "handler");
    if (!handler) return unexpected(handler.error());
    bridge::Channel channel;
    if (*handler) {
      auto read = argument<bridge::Channel>(invocation, "handler");
      if (!read) return unexpected(read.error());
      channel = std::move(*read);
    }
    auto node = create(invocation, *table, *kind, options->value_or(nullptr), std::move(channel));
    if (!node) return unexpected(node.error());
    return nlohmann::json{(*node)->rid, (*node)->id};
  }

  if (command == "create_default") {
    auto sub = [&](std::string text, std::vector<std::string> names) {
      nlohmann::json items = nlohmann::json::array();
      for (auto& name : names) items.push_back({{"item", name}});
      return nlohmann::json{{"text", std::move(text)}, {"items", std::move(items)}};
    };
    const nlohmann::json options = {
        {"items",
         {sub("File", {"CloseWindow", "Quit"}),
          sub("Edit", {"Undo", "Redo", "Separator", "Cut", "Copy", "Paste", "Separator", "SelectAll"}),
          sub("View", {"Fullscreen"}), sub("Window", {"Minimize", "Maximize", "Separator", "CloseWindow"}),
          sub("Help", {"About"})}}};
    auto node = create(invocation, *table, MenuNode::Kind::menu, options, bridge::Channel());
    if (!node) return unexpected(node.error());
    return nlohmann::json{(*node)->rid, (*node)->id};
  }

  auto rid = argument<std::uint32_t>(invocation, "rid");
  if (!rid) return unexpected(rid.error());
  auto found = table->get<MenuNode>(*rid);
  if (!found) return unexpected(found.error());
  const std::shared_ptr<MenuNode> node = *found;

  auto needs_container = [&]() -> result<void> {
    if (!node->is_container()) return fail("the resource id " + std::to_string(*rid) + " is not a menu or submenu");
    return {};
  };

  if (command == "append" || command == "prepend" || command == "insert") {
    if (auto ok = needs_container(); !ok) return unexpected(ok.error());
    auto items = argument<nlohmann::json>(invocation, "items");
    if (!items) return unexpected(items.error());
    // One item may come alone instead of in a list.
    const nlohmann::json list = items->is_array() && !items->empty() && items->at(0).is_number()
                                    ? nlohmann::json::array({*items})
                                : items->is_array() ? *items
                                                    : nlohmann::json::array({*items});
    std::size_t position = command == "prepend" ? 0 : node->items.size();
    if (command == "insert") {
      auto at = argument<std::size_t>(invocation, "position");
      if (!at) return unexpected(at.error());
      position = std::min(*at, node->items.size());
    }
    std::vector<std::shared_ptr<MenuNode>> added;
    for (const auto& entry : list) {
      auto child = item_argument(invocation, *table, entry);
      if (!child) return unexpected(child.error());
      if (menu_contains(**child, *node)) return fail("a menu cannot hold itself");
      added.push_back(std::move(*child));
    }
    node->items.insert(node->items.begin() + static_cast<std::ptrdiff_t>(position), added.begin(), added.end());
    refresh_window_menus();
    return nullptr;
  }
  if (command == "remove") {
    if (auto ok = needs_container(); !ok) return unexpected(ok.error());
    auto item = argument<nlohmann::json>(invocation, "item");
    if (!item) return unexpected(item.error());
    if (!item->is_array() || item->empty() || !item->at(0).is_number_integer())
      return fail("invalid menu item: expected [rid, kind]");
    auto child_rid = bridge::read_json<std::uint32_t>(item->at(0));
    if (!child_rid) return unexpected(child_rid.error());
    auto child = table->get<MenuNode>(*child_rid);
    if (!child) return unexpected(child.error());
    std::erase(node->items, *child);
    refresh_window_menus();
    return nullptr;
  }
  if (command == "remove_at") {
    if (auto ok = needs_container(); !ok) return unexpected(ok.error());
    auto at = argument<std::size_t>(invocation, "position");
    if (!at) return unexpected(at.error());
    if (*at >= node->items.size()) return nullptr;
    const auto removed = node->items[*at];
    node->items.erase(node->items.begin() + static_cast<std::ptrdiff_t>(*at));
    refresh_window_menus();
    return item_json(*removed);
  }
  if (command == "items") {
    if (auto ok = needs_container(); !ok) return unexpected(ok.error());
    nlohmann::json list = nlohmann::json::array();
    for (const auto& child : node->items) list.push_back(item_json(*child));
    return list;
  }
  if (command == "get") {
    if (auto ok = needs_container(); !ok) return unexpected(ok.error());
    auto id = argument<std::string>(invocation, "id");
    if (!id) return unexpected(id.error());
    auto child = find_menu_item(*node, *id);
    return child ? item_json(*child) : nlohmann::json(nullptr);
  }
  if (command == "text") return node->text;
  if (command == "is_enabled") return node->enabled;
  if (command == "is_checked") {
    if (node->kind != MenuNode::Kind::check)
      return fail("the resource id " + std::to_string(*rid) + " is not a check item");
    return node->checked;
  }
  if (command == "set_text" || command == "set_enabled" || command == "set_checked" || command == "set_accelerator" ||
      command == "set_icon") {
    if (command == "set_text") {
      auto text = argument<std::string>(invocation, "text");
      if (!text) return unexpected(text.error());
      node->text = *text;
    } else if (command == "set_enabled") {
      auto enabled = argument<bool>(invocation, "enabled");
      if (!enabled) return unexpected(enabled.error());
      node->enabled = *enabled;
    } else if (command == "set_checked") {
      auto checked = argument<bool>(invocation, "checked");
      if (!checked) return unexpected(checked.error());
      if (node->kind != MenuNode::Kind::check)
        return fail("the resource id " + std::to_string(*rid) + " is not a check item");
      node->checked = *checked;
    } else if (command == "set_accelerator") {
      auto accelerator = argument<std::optional<std::string>>(invocation, "accelerator");
      if (!accelerator) return unexpected(accelerator.error());
      if (*accelerator) {
        if (auto parsed = parse_accelerator(**accelerator); !parsed) return unexpected(parsed.error());
      }
      node->accelerator = *accelerator;
    } else {
      auto icon = argument<std::optional<nlohmann::json>>(invocation, "icon");
      if (!icon) return unexpected(icon.error());
      auto image = icon_from(icon->value_or(nullptr), *table, m.files);
      if (!image) return unexpected(image.error());
      node->icon = std::move(*image);
    }
    refresh_window_menus();
    return nullptr;
  }

  // popup and set_as_window_menu: the native side.
  if (auto ok = needs_container(); !ok) return unexpected(ok.error());
  if (!m.native) return fail("menus are not available");
  auto window = argument<std::optional<std::string>>(invocation, "window");
  if (!window) return unexpected(window.error());
  const std::string window_label = window->value_or(invocation.webview().window_label());
  std::weak_ptr<MenuService> weak = weak_from_this();
  MenuActivation activate = [weak, window_label, node](const std::string& id) {
    if (auto self = weak.lock()) self->activated(window_label, node, id);
  };
  if (command == "popup") {
    auto at = argument<std::optional<nlohmann::json>>(invocation, "at");
    if (!at) return unexpected(at.error());
    std::optional<PopupPosition> position;
    if (*at) {
      // {"Physical": {"x", "y"}} or {"Logical": {"x", "y"}}
      const nlohmann::json& value = **at;
      const bool logical = value.contains("Logical");
      const nlohmann::json* point = logical                      ? &value["Logical"]
                                    : value.contains("Physical") ? &value["Physical"]
                                                                 : nullptr;
      if (!point || !point->is_object()) return fail("invalid menu position: expected Physical or Logical");
      auto x = member<double>(*point, "x", 0.0);
      if (!x) return unexpected(x.error());
      auto y = member<double>(*point, "y", 0.0);
      if (!y) return unexpected(y.error());
      position = PopupPosition{*x, *y, logical};
    }
    auto shown = m.native->popup(window_label, native_items(*node), position, std::move(activate));
    if (!shown) return unexpected(shown.error());
    return nullptr;
  }
  // set_as_window_menu
  auto shown = m.native->set_window_menu(window_label, native_items(*node), std::move(activate));
  if (!shown) return unexpected(shown.error());
  const auto previous = m_window_menus.find(window_label);
  nlohmann::json answer = nullptr;
  if (previous != m_window_menus.end() && previous->second != node) answer = item_json(*previous->second);
  m_window_menus[window_label] = node;
  return answer;
}

void MenuService::activated(const std::string& window_label, const std::shared_ptr<MenuNode>& root,
                            const std::string& id) {
  if (auto item = find_menu_item(*root, id)) {
    if (item->kind == MenuNode::Kind::check) {
      item->checked = !item->checked;
      refresh_window_menus();
    }
    // A page that went away cannot take the message; nothing is left to do then.
    if (item->handler.get()) (void)item->handler.send(id);
  }
  if (m.on_menu_event) m.on_menu_event(window_label, id);
}

// Sends the menus of all recorded windows again without asking which one changed, because a node
// may be nested in several of them. Called after each change to a node, it is what makes the
// change visible.
void MenuService::refresh_window_menus() {
  if (!m.native) return;
  std::weak_ptr<MenuService> weak = weak_from_this();
  for (const auto& [label, node] : m_window_menus) {
    // The label and node are copied into the callback, so it does not depend on the map entry,
    // which a later set_as_window_menu may replace.
    MenuActivation activate = [weak, label = label, node = node](const std::string& id) {
      if (auto self = weak.lock()) self->activated(label, node, id);
    };
    // A window that has gone away keeps no bar to update.
    (void)m.native->set_window_menu(label, native_items(*node), std::move(activate));
  }
}

}  // namespace quillbox::app::services
