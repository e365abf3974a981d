// SPDX-License-Identifier: MIT
#include "app/services/image_service.hpp"

#include <utility>

#include "app/services/command_reply.hpp"

namespace quillbox::app::services {
namespace {

using bridge::argument;
using bridge::CommandInvocation;

// Carries out the image commands away from the calling thread's own work. handle accepts only the
// names it knows and spawns a task, in which run reads the arguments, creates or looks up an image
// and returns JSON or an error, and answer settles the invocation with it. Images are shared
// between commands through the resource table of the calling web view, so an id comes from a
// creating command before rgba or size can use it.
result<Image> load_image_file(const std::string& path, const ReadScope& files) {
  auto bytes = read_scoped_file(path, files, max_image_bytes);
  if (!bytes) return fail("failed to read image file " + path + ": " + bytes.error().text);
  return decode_image(*bytes);
}

JsonResult run(const CommandInvocation& invocation, bridge::ResourceTable& table, const ReadScope& files) {
  const std::string& command = invocation.command();
  // The creating commands all end here: a failed image passes its error on and adds nothing to the
  // table, a good one is moved in and its id becomes the answer.
  auto store = [&](result<Image> image) -> JsonResult {
    if (!image) return unexpected(image.error());
    return table.add(std::make_shared<Image>(std::move(*image)));
  };
  if (command == "new") {
    auto rgba = argument<std::vector<std::uint8_t>>(invocation, "rgba");
    if (!rgba) return unexpected(rgba.error());
    auto width = argument<std::uint32_t>(invocation, "width");
    if (!width) return unexpected(width.error());
    auto height = argument<std::uint32_t>(invocation, "height");
    if (!height) return unexpected(height.error());
    return store(Image::from_rgba(std::move(*rgba), *width, *height));
  }
  if (command == "from_bytes") {
    auto bytes = argument<std::vector<std::uint8_t>>(invocation, "bytes");
    if (!bytes) return unexpected(bytes.error());
    return store(decode_image(*bytes));
  }
  if (command == "from_path") {
    auto path = argument<std::string>(invocation, "path");
    if (!path) return unexpected(path.error());
    return store(load_image_file(*path, files));
  }
  // Only rgba and size get this far, because handle has turned other names away; a command added
  // there needs its own branch above or it would be answered as size.
  auto rid = argument<std::uint32_t>(invocation, "rid");
  if (!rid) return unexpected(rid.error());
  auto image = table.get<Image>(*rid);
  if (!image) return unexpected(image.error());
  if (command == "rgba") return (*image)->rgba;
  return nlohmann::json{{"width", (*image)->width}, {"height", (*image)->height}};
}

}  // namespace

ImageService::ImageService(std::shared_ptr<bridge::ResourceTables> tables, bridge::Spawner spawn, ReadScope files)
    : m_tables(std::move(tables)), m_spawn(std::move(spawn)), m_files(std::move(files)) {}

bool ImageService::handle(CommandInvocation& invocation) {
  const std::string& command = invocation.command();
  if (command != "new" && command != "from_bytes" && command != "from_path" && command != "rgba" && command != "size") {
    return false;
  }
  // The task may run after handle has returned, so it captures the table pointer, the scope and
  // the invocation by value and does not touch this.
  m_spawn([table = m_tables->table(invocation.webview().label()), files = m_files, invocation] {
    answer(invocation, run(invocation, *table, files));
  });
  return true;
}

}  // namespace quillbox::app::services
