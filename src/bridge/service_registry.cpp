// SPDX-License-Identifier: MIT
#include "bridge/service_registry.hpp"

#include <utility>

namespace quillbox::bridge {

// Keeps a shared, append-only list of services behind one mutex. Methods hold that mutex for their
// whole run, including while they call into a service, so neither a service nor a callback may
// call back into the registry from there. Names are not checked for duplicates: lookups find the
// earliest entry, while page_scripts() and names() still include later ones.
void ServiceRegistry::add(std::shared_ptr<Service> service) {
  std::lock_guard lock(m_mutex);
  m_services.push_back(std::move(service));
}

bool ServiceRegistry::contains(std::string_view name) const {
  std::lock_guard lock(m_mutex);
  for (const auto& service : m_services) {
    if (service->name() == name) return true;
  }
  return false;
}

bool ServiceRegistry::with_service(std::string_view name, const std::function<void(Service&)>& use) const {
  std::lock_guard lock(m_mutex);
  for (const auto& service : m_services) {
    if (service->name() == name) {
      // The lock is not recursive, so calling any registry method from `use` would deadlock. Other
      // threads' lookups wait until it returns.
      use(*service);
      return true;
    }
  }
  return false;
}

std::vector<std::string> ServiceRegistry::page_scripts() const {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> scripts;
  for (const auto& service : m_services) {
    std::string script = service->page_script();
    if (!script.empty()) scripts.push_back(std::move(script));
  }
  return scripts;
}

std::vector<std::string> ServiceRegistry::names() const {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> out;
  for (const auto& service : m_services) out.emplace_back(service->name());
  return out;
}

}  // namespace quillbox::bridge
