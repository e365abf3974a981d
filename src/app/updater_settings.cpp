// SPDX-License-Identifier: MIT
#include "app/updater_settings.hpp"

#include <utility>

#include "base/json_reader.hpp"

namespace quillbox::app {
namespace {

using nlohmann::json;

// Turns the updater's JSON settings into UpdaterSettings, stopping at the first error. Each member
// is looked up under a camelCase or kebab-case spelling, given to a reader for its type and
// stored, while absent optional members keep their defaults. Rules that depend on several members,
// such as https endpoints, are checked after all of them have been read. The text entry point
// parses first and then takes the same path.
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

// Returning the bare error lets readers with different result types share this, since it converts
// to each of them.
unexpected<error> invalid_type(const json& found, std::string_view expected) {
  return fail(base::invalid_type_text(found, expected));
}

// The member under either spelling; both spellings together count as a duplicate.
result<const json*> find_field(const json& object, const FieldName& field) {
  auto named = object.find(field.name);
  // For a one-word key the second search is skipped; otherwise the same member would be found
  // twice and reported as a duplicate.
  auto aliased = field.alias == field.name ? object.end() : object.find(field.alias);
  if (named != object.end() && aliased != object.end()) return fail(base::duplicate_field_text(field.name));
  if (named != object.end()) return &*named;
  if (aliased != object.end()) return &*aliased;
  // Absence is a success holding a null pointer, so callers test the result first and the pointer
  // second. A non-null pointer refers into the object and is valid only while that object lives
  // unchanged.
  return static_cast<const json*>(nullptr);
}

// One bad item fails the whole list, and an empty array gives an empty list.
result<std::vector<base::Url>> read_urls(const json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<base::Url> out;
  for (const json& item : value) {
    if (!item.is_string()) return invalid_type(item, "a string representing an URL");
    auto url = base::Url::parse(item.get_ref<const std::string&>());
    if (!url) return fail(base::invalid_value_text(item, "a URL") + ": " + url.error().text);
    out.push_back(std::move(url).value());
  }
  return out;
}

result<WindowsInstallMode> read_install_mode(const json& value) {
  if (!value.is_string()) return invalid_type(value, "an install mode");
  const auto& text = value.get_ref<const std::string&>();
  if (auto mode = update::parse_windows_install_mode(text)) return *mode;
  return fail(base::unknown_variant_text(text, {"basicUi", "quiet", "passive"}));
}

result<std::optional<UpdaterWindowsSettings>> read_windows(const json& value) {
  // Null means no Windows settings at all, whereas an empty object yields settings with every
  // member at its default.
  if (value.is_null()) return std::optional<UpdaterWindowsSettings>();
  if (!value.is_object()) return invalid_type(value, "struct WindowsConfig");
  UpdaterWindowsSettings out;
  auto mode = find_field(value, install_mode_field);
  if (!mode) return unexpected(std::move(mode).error());
  // A member present with the value null is not absent: it goes to the reader, which rejects it as
  // not being a string.
  if (*mode) {
    auto read = read_install_mode(**mode);
    if (!read) return unexpected(std::move(read).error());
    out.install_mode = *read;
  }
  auto args = find_field(value, installer_args_field);
  if (!args) return unexpected(std::move(args).error());
  if (*args) {
    auto read = base::read_string_list(**args);
    if (!read) return unexpected(std::move(read).error());
    out.installer_args = std::move(read).value();
  }
  return std::optional<UpdaterWindowsSettings>(std::move(out));
}

// The target is written only after a valid value has been read, so an absent flag keeps the
// default it already had.
result<void> read_flag(const json& object, const FieldName& field, bool& into) {
  auto found = find_field(object, field);
  if (!found) return unexpected(std::move(found).error());
  if (!*found) return {};
  auto value = base::read_bool(**found);
  if (!value) return unexpected(std::move(value).error());
  into = *value;
  return {};
}

}  // namespace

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
  // Only the type is checked here. A wrong type is reported at once, while absence waits until the
  // other members have been read.
  if (*pubkey && !(*pubkey)->is_string()) return invalid_type(**pubkey, "a string");

  auto windows = find_field(value, windows_field);
  if (!windows) return unexpected(std::move(windows).error());
  if (*windows) {
    auto read = read_windows(**windows);
    if (!read) return unexpected(std::move(read).error());
    out.windows = std::move(read).value();
  }

  // Pairs each flag's key with the member it fills. The order decides which error is reported when
  // several flags are malformed.
  for (auto [field, into] : {std::pair{&insecure_field, &out.dangerous_insecure_transport_protocol},
                             std::pair{&invalid_certs_field, &out.dangerous_accept_invalid_certs},
                             std::pair{&invalid_hostnames_field, &out.dangerous_accept_invalid_hostnames}}) {
    if (auto done = read_flag(value, *field, *into); !done) return unexpected(std::move(done).error());
  }

  // A missing required member is only known once every present member has been read.
  if (!*pubkey) return fail(base::missing_field_text(pubkey_field.name));
  out.pubkey = (*pubkey)->get<std::string>();

  // This has to follow the flags and the endpoints, as it needs both. With the flag off, a single
  // http endpoint among several https ones fails the whole settings; with no endpoints there is
  // nothing to refuse.
  if (!out.dangerous_insecure_transport_protocol) {
    for (const base::Url& endpoint : out.endpoints) {
      if (endpoint.scheme() != "https") return fail(std::string(insecure_endpoint_text));
    }
  }
  return out;
}

// Parse errors are passed on unchanged. The parsed value lives until the return, which covers the
// pointers into it that the reader uses.
result<UpdaterSettings> read_updater_settings_text(std::string_view text) {
  auto value = base::parse_json_strict(text);
  if (!value) return unexpected(std::move(value).error());
  return read_updater_settings(*value);
}

}  // namespace quillbox::app
