// SPDX-License-Identifier: MIT
#pragma once
// The "image" service: images made from RGBA pixels, encoded bytes or a file, kept in the
// calling web view's resource table.

#include <memory>
#include <string_view>

#include "bridge/event/event_service.hpp"
#include "bridge/resource_table.hpp"
#include "bridge/service.hpp"
#include "app/services/image.hpp"
#include "app/services/scoped_file.hpp"

namespace quillbox::app::services {

inline constexpr std::string_view image_service_name = "image";

class ImageService final : public bridge::Service {
 public:
  // Decoding runs on `spawn` (the task pool by default), so a large file does not hold up
  // the UI thread. from_path reads only inside `files` (scoped_file.hpp).
  explicit ImageService(std::shared_ptr<bridge::ResourceTables> tables,
                        bridge::Spawner spawn = bridge::shared_pool_spawner(), ReadScope files = {});
  std::string_view name() const override { return image_service_name; }
  // new {rgba, width, height}, from_bytes {bytes}, from_path {path} answer the new resource
  // id; rgba {rid} answers the pixels as an array of numbers, size {rid} answers
  // {width, height}. A from_path the scope refuses fails with "failed to read image file " +
  // path + ": " + the reason of read_scoped_file. Thread: UI.
  bool handle(bridge::CommandInvocation& invocation) override;

 private:
  std::shared_ptr<bridge::ResourceTables> m_tables;
  bridge::Spawner m_spawn;
  ReadScope m_files;
};

}  // namespace quillbox::app::services
