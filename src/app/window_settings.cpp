// SPDX-License-Identifier: MIT
#include "app/window_settings.hpp"

namespace quillbox::app {
namespace {

using nlohmann::json;

// Turns window settings into one JSON object, with enumerations as words, addresses as text and
// colours as number arrays. An empty optional becomes null instead of being left out, so two
// results have the same top-level keys and can be compared entry by entry. This form takes a
// converter for types that need a shape of their own; the converter runs only on a present value.
// The helpers keep no state.
template <class T, class F>
json optional_json(const std::optional<T>& value, F&& convert) {
  return value ? convert(*value) : json(nullptr);
}

// For values nlohmann::json converts by itself, such as strings, numbers and flags.
template <class T>
json optional_json(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

// The order is red, green, blue, alpha, so a default Rgba gives [0, 0, 0, 255].
json rgba_json(const Rgba& c) { return json::array({c.r, c.g, c.b, c.a}); }

// The switch has no default label, so a compiler that checks switches can point out a newly added
// enumerator. The return after it covers values outside the enumeration. The four name functions
// below have the same form.
const char* theme_name(Theme theme) {
  switch (theme) {
    case Theme::light: return "light";
    case Theme::dark: return "dark";
  }
  return "light";
}

const char* title_bar_style_name(TitleBarStyle style) {
  switch (style) {
    case TitleBarStyle::visible: return "visible";
    case TitleBarStyle::transparent: return "transparent";
    case TitleBarStyle::overlay: return "overlay";
  }
  return "visible";
}

const char* scroll_bar_style_name(ScrollBarStyle style) {
  switch (style) {
    // default is a C++ keyword, so the enumerator's name differs from the word written.
    case ScrollBarStyle::default_style: return "default";
    case ScrollBarStyle::fluent_overlay: return "fluentOverlay";
  }
  return "default";
}

const char* throttling_name(BackgroundThrottling policy) {
  switch (policy) {
    case BackgroundThrottling::disabled: return "disabled";
    case BackgroundThrottling::suspend: return "suspend";
    case BackgroundThrottling::throttle: return "throttle";
  }
  return "disabled";
}

const char* effect_state_name(WindowEffectState state) {
  switch (state) {
    case WindowEffectState::follows_window_active_state: return "followsWindowActiveState";
    case WindowEffectState::active: return "active";
    case WindowEffectState::inactive: return "inactive";
  }
  return "followsWindowActiveState";
}

// Both kinds end as a plain string, so the output does not say which kind it was. An external kind
// without an address gives app_path, the same choice page_address makes when it loads the view.
json url_json(const WindowUrl& url) {
  if (url.kind == WindowUrl::Kind::external && url.external) return url.external->href();
  return url.app_path;
}

json prevent_overflow_json(const PreventOverflow& value) {
  if (const bool* on = std::get_if<bool>(&value)) return *on;
  // With bool ruled out, OverflowMargin is the only alternative left, so this get matches.
  const auto& margin = std::get<OverflowMargin>(value);
  return json{{"width", margin.width}, {"height", margin.height}};
}

// The object has the same four keys each time: no effects gives an empty array, and an unset
// state, radius or color gives null.
json effects_json(const WindowEffects& effects) {
  return json{{"effects", effects.effects},
              {"state", optional_json(effects.state, [](WindowEffectState s) { return json(effect_state_name(s)); })},
              {"radius", optional_json(effects.radius)},
              {"color", optional_json(effects.color, rgba_json)}};
}

}  // namespace

nlohmann::json to_json(const WindowSettings& s) {
  json out = json::object();
  out["label"] = s.label;
  out["create"] = s.create;
  out["url"] = url_json(s.url);
  out["userAgent"] = optional_json(s.user_agent);
  out["dragDropEnabled"] = s.drag_drop_enabled;
  out["center"] = s.center;
  out["x"] = optional_json(s.x);
  out["y"] = optional_json(s.y);
  out["width"] = s.width;
  out["height"] = s.height;
  out["minWidth"] = optional_json(s.min_width);
  out["minHeight"] = optional_json(s.min_height);
  out["maxWidth"] = optional_json(s.max_width);
  out["maxHeight"] = optional_json(s.max_height);
  out["preventOverflow"] = optional_json(s.prevent_overflow, prevent_overflow_json);
  out["resizable"] = s.resizable;
  out["maximizable"] = s.maximizable;
  out["minimizable"] = s.minimizable;
  out["closable"] = s.closable;
  out["title"] = s.title;
  out["fullscreen"] = s.fullscreen;
  out["focus"] = s.focus;
  out["focusable"] = s.focusable;
  out["transparent"] = s.transparent;
  out["maximized"] = s.maximized;
  out["visible"] = s.visible;
  out["decorations"] = s.decorations;
  out["alwaysOnBottom"] = s.always_on_bottom;
  out["alwaysOnTop"] = s.always_on_top;
  out["visibleOnAllWorkspaces"] = s.visible_on_all_workspaces;
  out["contentProtected"] = s.content_protected;
  out["skipTaskbar"] = s.skip_taskbar;
  out["windowClassname"] = optional_json(s.window_classname);
  out["theme"] = optional_json(s.theme, [](Theme t) { return json(theme_name(t)); });
  out["titleBarStyle"] = title_bar_style_name(s.title_bar_style);
  out["trafficLightPosition"] = optional_json(s.traffic_light_position, [](const LogicalPosition& p) {
    return json{{"x", p.x}, {"y", p.y}};
  });
  out["hiddenTitle"] = s.hidden_title;
  out["acceptFirstMouse"] = s.accept_first_mouse;
  out["tabbingIdentifier"] = optional_json(s.tabbing_identifier);
  out["additionalBrowserArgs"] = optional_json(s.additional_browser_args);
  out["shadow"] = s.shadow;
  out["windowEffects"] = optional_json(s.window_effects, effects_json);
  out["incognito"] = s.incognito;
  out["parent"] = optional_json(s.parent);
  out["proxyUrl"] = optional_json(s.proxy_url, [](const base::Url& u) { return json(u.href()); });
  out["zoomHotkeysEnabled"] = s.zoom_hotkeys_enabled;
  out["browserExtensionsEnabled"] = s.browser_extensions_enabled;
  out["useHttpsScheme"] = s.use_https_scheme;
  out["devtools"] = optional_json(s.devtools);
  out["backgroundColor"] = optional_json(s.background_color, rgba_json);
  out["backgroundThrottling"] =
      optional_json(s.background_throttling, [](BackgroundThrottling p) { return json(throttling_name(p)); });
  out["javascriptDisabled"] = s.javascript_disabled;
  out["allowLinkPreview"] = s.allow_link_preview;
  out["disableInputAccessoryView"] = s.disable_input_accessory_view;
  out["dataDirectory"] = optional_json(s.data_directory);
  out["dataStoreIdentifier"] = optional_json(s.data_store_identifier);
  out["scrollBarStyle"] = scroll_bar_style_name(s.scroll_bar_style);
  out["activityName"] = optional_json(s.activity_name);
  out["createdByActivityName"] = optional_json(s.created_by_activity_name);
  out["requestedBySceneIdentifier"] = optional_json(s.requested_by_scene_identifier);
  out["generalAutofillEnabled"] = s.general_autofill_enabled;
  return out;
}

}  // namespace quillbox::app
