// SPDX-License-Identifier: MIT
#pragma once
// The "image" service: images made from RGBA pixels, encoded bytes or a file, kept in the
// calling web view's resource table.

#include <memory>
#include <string_view>

#include "bridge/event_service.hpp"
#include "bridge/resource_table.hpp"
#include "bridge/service.hpp"
#include "host/services/image.hpp"

namespace quillbox::host::services {

inline constexpr std::string_view image_service_name = "image";

class ImageService final : public bridge::Service {
 public:
  // Decoding runs on `spawn` (the task pool by default), so a large file does not hold up
  // the UI thread.
  explicit ImageService(std::shared_ptr<bridge::ResourceTables> tables, bridge::Spawner spawn = bridge::shared_pool_spawner());
  std::string_view name() const override { return image_service_name; }
  // new {rgba, width, height}, from_bytes {bytes}, from_path {path} answer the new resource
  // id; rgba {rid} answers the pixels as an array of numbers, size {rid} answers
  // {width, height}. Thread: UI.
  bool handle(bridge::CommandInvocation& invocation) override;

 private:
  std::shared_ptr<bridge::ResourceTables> m_tables;
  bridge::Spawner m_spawn;
};

}  // namespace quillbox::host::services
