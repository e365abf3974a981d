// SPDX-License-Identifier: MIT
#include "update/updater_service.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "base/rfc3339.hpp"
#include "base/task_pool.hpp"
#include "bridge/command/command_invocation.hpp"
#include "bridge/command/command_response.hpp"
#include "bridge/json_read.hpp"
#include "update/download.hpp"
#include "update/installer.hpp"

namespace quillbox::update {
namespace {

// One [name, value] pair of the "headers" argument.
struct HeaderPair {
  std::string name;
  std::string value;

  static quillbox::result<HeaderPair> from_json(const nlohmann::json& json) {
    if (!json.is_array()) return quillbox::fail(bridge::invalid_type_text(json, "a tuple of size 2"));
    if (json.size() != 2)
      return quillbox::fail("invalid length " + std::to_string(json.size()) + ", expected a tuple of size 2");
    for (const auto& part : json) {
      if (!part.is_string()) return quillbox::fail(bridge::invalid_type_text(part, "a string"));
    }
    return HeaderPair{json[0].get<std::string>(), json[1].get<std::string>()};
  }
};

std::optional<std::chrono::milliseconds> to_timeout(const std::optional<std::uint64_t>& ms) {
  // No value stays no value, which download_command relies on to tell "not given" from a timeout
  // of 0.
  if (!ms) return std::nullopt;
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(*ms));
}

// Reads every listed argument or rejects the call with the first argument failure.
template <class T>
bool read_argument(const bridge::CommandInvocation& invocation, std::string_view key, T& out) {
  auto value = bridge::argument<T>(invocation, key);
  // A false return means the call has already been answered with the error; the caller must return
  // without answering again.
  if (!value) {
    invocation.reject(value.error().text);
    return false;
  }
  out = std::move(*value);
  return true;
}

void reject(const bridge::CommandInvocation& invocation, const UpdateError& failure) {
  invocation.reject(failure.text());
}

// The answer written with members in the documented order (the JSON value type would sort them).
void resolve_ordered(const bridge::CommandInvocation& invocation, const nlohmann::ordered_json& value) {
  auto text = bridge::json_text(value);
  invocation.respond(text ? bridge::CommandResponse::json_text(std::move(*text))
                          : bridge::CommandResponse::failure(text.error().text));
}

}  // namespace

bridge::Spawner network_pool_spawner() {
  return [](std::function<void()> task) { base::network_task_pool().spawn(std::move(task)); };
}

UpdaterService::UpdaterService(std::shared_ptr<UpdaterHost> host, std::shared_ptr<ResourceTables> tables,
                               bridge::Spawner spawn, UpdateCheckOptions check_options)
    : m_host(std::move(host)),
      m_tables(std::move(tables)),
      m_spawn(std::move(spawn)),
      m_check_options(std::move(check_options)) {}

bool UpdaterService::handle(bridge::CommandInvocation& invocation) {
  const std::string& command = invocation.command();
  // Each task holds a shared pointer to the service and its own copy of the invocation, because
  // the reference passed in need not outlive this call.
  auto self = shared_from_this();
  if (command == "check") {
    m_spawn([self, invocation] { self->check(invocation); });
  } else if (command == "download") {
    m_spawn([self, invocation] { self->download_command(invocation, false); });
  } else if (command == "download_and_install") {
    m_spawn([self, invocation] { self->download_command(invocation, true); });
  } else if (command == "install") {
    m_spawn([self, invocation] { self->install_command(invocation); });
  } else {
    // An unknown command is left unanswered and nothing is spawned.
    return false;
  }
  return true;
}

void UpdaterService::check(const bridge::CommandInvocation& invocation) {
  std::optional<std::vector<HeaderPair>> headers;
  std::optional<std::uint64_t> timeout;
  std::optional<std::string> proxy;
  std::optional<std::string> target;
  std::optional<bool> allow_downgrades;
  if (!read_argument(invocation, "headers", headers) || !read_argument(invocation, "timeout", timeout) ||
      !read_argument(invocation, "proxy", proxy) || !read_argument(invocation, "target", target) ||
      !read_argument(invocation, "allowDowngrades", allow_downgrades)) {
    return;
  }

  UpdateCheckOptions options = m_check_options;
  if (headers) {
    for (auto& pair : *headers) options.headers.emplace_back(std::move(pair.name), std::move(pair.value));
  }
  options.timeout = to_timeout(timeout);
  options.proxy = std::move(proxy);
  options.target = std::move(target);
  options.allow_downgrades = allow_downgrades.value_or(false);

  auto client = UpdateClient::build(m_host, options);
  if (!client) return reject(invocation, client.error());
  auto found = client->check();
  if (!found) return reject(invocation, found.error());
  if (!found->has_value()) {
    invocation.resolve(nullptr);
    return;
  }
  auto update = std::make_shared<UpdateInfo>(std::move(**found));

  nlohmann::ordered_json date = nullptr;
  if (update->date) {
    auto text = base::format_rfc3339(*update->date);
    if (!text) return reject(invocation, UpdateError::date_format());
    date = *text;
  }
  nlohmann::ordered_json description;
  description["rid"] = 0;
  description["currentVersion"] = update->current_version;
  description["version"] = update->version;
  description["date"] = std::move(date);
  description["body"] = update->notes ? nlohmann::ordered_json(*update->notes) : nlohmann::ordered_json(nullptr);
  description["rawJson"] =
      nlohmann::ordered_json::parse(update->raw_json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  description["rid"] = m_tables->table(invocation.webview().label())->add(std::move(update));
  resolve_ordered(invocation, description);
}

// Serves both download commands. They share everything up to the finished download; and_install
// then decides whether the bytes are stored for a later install or installed at once.
void UpdaterService::download_command(const bridge::CommandInvocation& invocation, bool and_install) {
  std::uint32_t rid = 0;
  bridge::Channel channel;
  std::optional<std::vector<HeaderPair>> headers;
  std::optional<std::uint64_t> timeout;
  if (!read_argument(invocation, "rid", rid) || !read_argument(invocation, "onEvent", channel) ||
      !read_argument(invocation, "headers", headers) || !read_argument(invocation, "timeout", timeout)) {
    return;
  }
  // Keyed by the calling web view's label, so a rid is looked up only among that view's resources.
  // The package is added to this same table later.
  const auto table = m_tables->table(invocation.webview().label());
  auto stored = table->get<UpdateInfo>(rid);
  if (!stored) {
    invocation.reject(stored.error().text);
    return;
  }
  // The command works on its own copy: a concurrent command may use the same stored update.
  UpdateInfo update = **stored;
  if (headers) {
    // Headers given here replace those stored with the update, and an empty list removes them all.
    // Leaving the argument out keeps them.
    update.settings.headers.clear();
    for (const auto& pair : *headers) {
      // Names and values are checked before they are added, and one bad pair rejects the command
      // before the download starts.
      if (!base::is_valid_header_name(pair.name)) {
        return reject(invocation, UpdateError(UpdateErrorKind::invalid_header_name, "invalid HTTP header name"));
      }
      if (!base::is_valid_header_value(pair.value)) {
        return reject(invocation, UpdateError(UpdateErrorKind::invalid_header_value, "failed to parse header value"));
      }
      update.settings.headers.add(pair.name, pair.value);
    }
  }
  // Without a timeout argument the one stored with the update stays in force.
  if (timeout) update.settings.timeout = to_timeout(timeout);

  bool started = false;
  DownloadProgress progress;
  // Event delivery failures are ignored: the page may have gone, the download goes on.
  progress.on_chunk = [&](std::uint64_t length, std::optional<std::uint64_t> total) {
    // "Started" goes out with the first chunk, as the total is first known here. Chunks of 4096
    // and 1000 with a total of 5096 send Started with 5096, then Progress with 4096 and with 1000.
    // An unknown total is sent as null.
    if (!started) {
      started = true;
      nlohmann::json content_length = total ? nlohmann::json(*total) : nlohmann::json(nullptr);
      (void)channel.send({{"event", "Started"}, {"data", {{"contentLength", content_length}}}});
    }
    (void)channel.send({{"event", "Progress"}, {"data", {{"chunkLength", length}}}});
  };
  progress.on_finished = [&] { (void)channel.send({{"event", "Finished"}}); };

  auto bytes = download(update, progress);
  // Dropping the channel sends its end message before the answer.
  channel = bridge::Channel();
  // Checked after the channel is dropped, so a failed download ends the channel too.
  if (!bytes) return reject(invocation, bytes.error());

  if (!and_install) {
    // The page gets the package's own id, which it passes to install as bytesRid along with the
    // update's rid.
    const std::uint32_t id = table->add(std::make_shared<DownloadedPackage>(DownloadedPackage{std::move(*bytes)}));
    invocation.resolve(id);
    return;
  }
  // Installs with the local copy, including any headers and timeout changed above; the bytes never
  // enter the table.
  auto installed = install(update, *bytes);
  if (!installed) return reject(invocation, installed.error());
  invocation.resolve(nullptr);
}

void UpdaterService::install_command(const bridge::CommandInvocation& invocation) {
  std::uint32_t update_rid = 0;
  std::uint32_t bytes_rid = 0;
  // Both ids are looked up in the calling view's table, so update and package must come from the
  // same view.
  if (!read_argument(invocation, "updateRid", update_rid) || !read_argument(invocation, "bytesRid", bytes_rid)) return;
  const auto table = m_tables->table(invocation.webview().label());
  auto update = table->get<UpdateInfo>(update_rid);
  if (!update) {
    invocation.reject(update.error().text);
    return;
  }
  auto package = table->get<DownloadedPackage>(bytes_rid);
  if (!package) {
    invocation.reject(package.error().text);
    return;
  }
  auto installed = install(**update, (*package)->bytes);
  // A failed install leaves the package in the table, so the page can try again with the same
  // bytesRid.
  if (!installed) return reject(invocation, installed.error());
  // Only the package is closed; the update's entry stays.
  table->close(bytes_rid);
  invocation.resolve(nullptr);
}

}  // namespace quillbox::update
