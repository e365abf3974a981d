// SPDX-License-Identifier: MIT
#include "app/updater_settings.hpp"

#include <array>
#include <cstdint>
#include <set>
#include <utility>

namespace quillbox::app {
namespace {

using nlohmann::json;

struct FieldName {
  std::string_view name;   // camelCase, used in error texts
  std::string_view alias;  // kebab-case spelling, same as name for one-word keys
};

constexpr FieldName endpoints_field{"endpoints", "endpoints"};
constexpr FieldName pubkey_field{"pubkey", "pubkey"};
constexpr FieldName windows_field{"windows", "windows"};
constexpr FieldName insecure_field{"dangerousInsecureTransportProtocol", "dangerous-insecure-transport-protocol"};
constexpr FieldName invalid_certs_field{"dangerousAcceptInvalidCerts", "dangerous-accept-invalid-certs"};
constexpr FieldName invalid_hostnames_field{"dangerousAcceptInvalidHostnames", "dangerous-accept-invalid-hostnames"};
constexpr FieldName install_mode_field{"installMode", "install-mode"};
constexpr FieldName installer_args_field{"installerArgs", "installer-args"};

constexpr std::array<FieldName, 6> settings_fields = {endpoints_field, pubkey_field, windows_field,
                                                      insecure_field, invalid_certs_field, invalid_hostnames_field};
constexpr std::array<FieldName, 2> windows_fields = {install_mode_field, installer_args_field};

std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case json::value_t::string: return "string " + value.dump();
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    case json::value_t::binary: return "byte array";
    case json::value_t::discarded: break;
  }
  return "value";
}

unexpected<error> invalid_type(const json& found, std::string_view expected) {
  return fail("invalid type: " + describe(found) + ", expected " + std::string(expected));
}

unexpected<error> duplicate_field(std::string_view name) { return fail("duplicate field `" + std::string(name) + "`"); }

// The member under either spelling; both spellings together count as a duplicate.
result<const json*> find_field(const json& object, const FieldName& field) {
  auto named = object.find(field.name);
  auto aliased = field.alias == field.name ? object.end() : object.find(field.alias);
  if (named != object.end() && aliased != object.end()) return duplicate_field(field.name);
  if (named != object.end()) return &*named;
  if (aliased != object.end()) return &*aliased;
  return static_cast<const json*>(nullptr);
}

result<bool> read_bool(const json& value) {
  if (!value.is_boolean()) return invalid_type(value, "a boolean");
  return value.get<bool>();
}

result<std::vector<std::string>> read_strings(const json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<std::string> out;
  for (const json& item : value) {
    if (!item.is_string()) return invalid_type(item, "a string");
    out.push_back(item.get<std::string>());
  }
  return out;
}

result<std::vector<base::Url>> read_urls(const json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<base::Url> out;
  for (const json& item : value) {
    if (!item.is_string()) return invalid_type(item, "a string representing an URL");
    auto url = base::Url::parse(item.get_ref<const std::string&>());
    if (!url) return fail("invalid value: string " + item.dump() + ", expected a URL: " + url.error().text);
    out.push_back(std::move(url).value());
  }
  return out;
}

result<WindowsInstallMode> read_install_mode(const json& value) {
  if (!value.is_string()) return invalid_type(value, "an install mode");
  const auto& text = value.get_ref<const std::string&>();
  for (auto mode : {WindowsInstallMode::basic_ui, WindowsInstallMode::quiet, WindowsInstallMode::passive}) {
    if (text == install_mode_name(mode)) return mode;
  }
  return fail("unknown variant `" + text + "`, expected one of `basicUi`, `quiet`, `passive`");
}

result<std::optional<UpdaterWindowsSettings>> read_windows(const json& value) {
  if (value.is_null()) return std::optional<UpdaterWindowsSettings>();
  if (!value.is_object()) return invalid_type(value, "struct WindowsConfig");
  UpdaterWindowsSettings out;
  auto mode = find_field(value, install_mode_field);
  if (!mode) return unexpected(std::move(mode).error());
  if (*mode) {
    auto read = read_install_mode(**mode);
    if (!read) return unexpected(std::move(read).error());
    out.install_mode = *read;
  }
  auto args = find_field(value, installer_args_field);
  if (!args) return unexpected(std::move(args).error());
  if (*args) {
    auto read = read_strings(**args);
    if (!read) return unexpected(std::move(read).error());
    out.installer_args = std::move(read).value();
  }
  return std::optional<UpdaterWindowsSettings>(std::move(out));
}

result<void> read_flag(const json& object, const FieldName& field, bool& into) {
  auto found = find_field(object, field);
  if (!found) return unexpected(std::move(found).error());
  if (!*found) return {};
  auto value = read_bool(**found);
  if (!value) return unexpected(std::move(value).error());
  into = *value;
  return {};
}

const FieldName* known_field(std::string_view key, const std::array<FieldName, 6>& fields) {
  for (const FieldName& field : fields) {
    if (key == field.name || key == field.alias) return &field;
  }
  return nullptr;
}

// Finds keys written twice in the settings object or its "windows" object, in document
// order. The parsed value cannot show them: it keeps a single member per key.
class DuplicateKeyFinder : public nlohmann::json_sax<json> {
 public:
  std::optional<std::string> duplicate;
  std::optional<std::string> parse_error_text;

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool string(string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return scalar(); }

  bool start_object(std::size_t) override {
    Frame frame;
    frame.object = true;
    if (m_frames.empty()) {
      frame.kind = Kind::settings;
    } else if (m_frames.back().kind == Kind::settings && m_frames.back().current == windows_field.name) {
      frame.kind = Kind::windows;
    }
    m_frames.push_back(std::move(frame));
    return true;
  }
  bool key(string_t& name) override {
    Frame& frame = m_frames.back();
    frame.current = canonical(frame.kind, name);
    if (frame.kind != Kind::other && !duplicate && !frame.seen.insert(frame.current).second) {
      duplicate = frame.current;
    }
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override {
    m_frames.push_back(Frame{});
    return true;
  }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    parse_error_text = ex.what();
    return false;
  }

 private:
  enum class Kind { settings, windows, other };
  struct Frame {
    bool object = false;
    Kind kind = Kind::other;
    std::string current;  // canonical name of the member being read
    std::set<std::string, std::less<>> seen;
  };

  static std::string canonical(Kind kind, std::string_view key) {
    if (kind == Kind::settings) {
      if (const FieldName* field = known_field(key, settings_fields)) return std::string(field->name);
    } else if (kind == Kind::windows) {
      for (const FieldName& field : windows_fields) {
        if (key == field.name || key == field.alias) return std::string(field.name);
      }
    }
    return std::string(key);
  }
  bool scalar() { return true; }
  bool close() {
    m_frames.pop_back();
    return true;
  }

  std::vector<Frame> m_frames;
};

}  // namespace

std::string_view install_mode_name(WindowsInstallMode mode) noexcept {
  switch (mode) {
    case WindowsInstallMode::basic_ui: return "basicUi";
    case WindowsInstallMode::quiet: return "quiet";
    case WindowsInstallMode::passive: return "passive";
  }
  return "passive";
}

result<UpdaterSettings> read_updater_settings(const nlohmann::json& value) {
  if (!value.is_object()) return invalid_type(value, "struct UpdaterSettings");
  UpdaterSettings out;

  auto endpoints = find_field(value, endpoints_field);
  if (!endpoints) return unexpected(std::move(endpoints).error());
  if (*endpoints) {
    auto read = read_urls(**endpoints);
    if (!read) return unexpected(std::move(read).error());
    out.endpoints = std::move(read).value();
  }

  auto pubkey = find_field(value, pubkey_field);
  if (!pubkey) return unexpected(std::move(pubkey).error());
  if (*pubkey && !(*pubkey)->is_string()) return invalid_type(**pubkey, "a string");

  auto windows = find_field(value, windows_field);
  if (!windows) return unexpected(std::move(windows).error());
  if (*windows) {
    auto read = read_windows(**windows);
    if (!read) return unexpected(std::move(read).error());
    out.windows = std::move(read).value();
  }

  for (auto [field, into] : {std::pair{&insecure_field, &out.dangerous_insecure_transport_protocol},
                             std::pair{&invalid_certs_field, &out.dangerous_accept_invalid_certs},
                             std::pair{&invalid_hostnames_field, &out.dangerous_accept_invalid_hostnames}}) {
    if (auto done = read_flag(value, *field, *into); !done) return unexpected(std::move(done).error());
  }

  // A missing required member is only known once every present member has been read.
  if (!*pubkey) return fail("missing field `pubkey`");
  out.pubkey = (*pubkey)->get<std::string>();

  if (!out.dangerous_insecure_transport_protocol) {
    for (const base::Url& endpoint : out.endpoints) {
      if (endpoint.scheme() != "https") return fail(std::string(insecure_endpoint_text));
    }
  }
  return out;
}

result<UpdaterSettings> read_updater_settings_text(std::string_view text) {
  DuplicateKeyFinder finder;
  json::sax_parse(text, &finder);
  if (finder.parse_error_text) return fail(*finder.parse_error_text);
  if (finder.duplicate) return duplicate_field(*finder.duplicate);
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) return fail("invalid JSON text");
  return read_updater_settings(value);
}

}  // namespace quillbox::app
