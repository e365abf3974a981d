// SPDX-License-Identifier: MIT
#include "update/resource_table.hpp"

#include <utility>

namespace quillbox::update {

// Keeps type-erased objects under numeric ids, in one table per label. An object goes in with its
// type index, and a lookup must name that same type, which is what lets the caller cast the void
// pointer back. Removal takes ownership out under the lock and lets destructors run after it is
// released, so a destructor that calls back into the table does not deadlock on the mutex.
std::string ResourceTable::invalid_id_text(std::uint32_t id) {
  return "The resource id " + std::to_string(id) + " is invalid.";
}

std::uint32_t ResourceTable::insert(std::type_index kind, std::shared_ptr<void> object) {
  std::lock_guard lock(m_mutex);
  // Ids are never reused while the table lives, so a stale id cannot reach a newer object.
  const std::uint32_t id = m_next_id++;
  m_entries.emplace(id, Entry{kind, std::move(object)});
  return id;
}

quillbox::result<std::shared_ptr<void>> ResourceTable::find(std::type_index kind, std::uint32_t id) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_entries.find(id);
  // An unknown id and an id of another kind give the same failure, so the caller cannot tell them
  // apart.
  if (it == m_entries.end() || it->second.kind != kind) return quillbox::fail(invalid_id_text(id));
  return it->second.object;
}

bool ResourceTable::close(std::uint32_t id) {
  std::shared_ptr<void> released;
  {
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(id);
    if (it == m_entries.end()) return false;
    released = std::move(it->second.object);
    m_entries.erase(it);
  }
  // The object is destroyed here, outside the lock.
  return true;
}

void ResourceTable::clear() {
  // Declared before the lock so that it is destroyed after the unlock, taking the objects with it.
  std::map<std::uint32_t, Entry> released;
  std::lock_guard lock(m_mutex);
  released.swap(m_entries);
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(m_mutex);
  return m_entries.size();
}

std::shared_ptr<ResourceTable> ResourceTables::table(const std::string& webview_label) {
  std::lock_guard lock(m_mutex);
  // Indexing inserts a null pointer for a new label, which the next line fills.
  auto& table = m_tables[webview_label];
  if (!table) table = std::make_shared<ResourceTable>();
  return table;
}

void ResourceTables::remove(const std::string& webview_label) {
  // Outlives the lock by declaration order; a caller still holding the table keeps it alive.
  std::shared_ptr<ResourceTable> released;
  std::lock_guard lock(m_mutex);
  const auto it = m_tables.find(webview_label);
  if (it == m_tables.end()) return;
  released = std::move(it->second);
  m_tables.erase(it);
}

void ResourceTables::clear() {
  std::map<std::string, std::shared_ptr<ResourceTable>, std::less<>> released;
  std::lock_guard lock(m_mutex);
  released.swap(m_tables);
}

}  // namespace quillbox::update
