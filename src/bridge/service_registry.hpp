// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/service.hpp"

namespace quillbox::bridge {

// The registered services in registration order. Thread: any.
class ServiceRegistry {
 public:
  void add(std::shared_ptr<Service> service);
  bool contains(std::string_view name) const;
  // Calls `use` with the first service of that name while the registry lock is held; returns
  // false when no service has the name.
  bool with_service(std::string_view name, const std::function<void(Service&)>& use) const;
  // The services' page scripts, in registration order, empty ones left out.
  std::vector<std::string> page_scripts() const;
  std::vector<std::string> names() const;

 private:
  mutable std::mutex m_mutex;
  std::vector<std::shared_ptr<Service>> m_services;
};

}  // namespace quillbox::bridge
