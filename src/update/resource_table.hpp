// SPDX-License-Identifier: MIT
#pragma once
// Objects the host keeps for a page (a found update, a downloaded package), addressed by
// numeric ids that the page holds. One table per web view.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>

#include "base/result.hpp"

namespace quillbox::update {

// Thread: any; the lock is held only for one insert, lookup or removal.
class ResourceTable {
 public:
  // Stores `object` and returns a fresh id.
  template <class T>
  std::uint32_t add(std::shared_ptr<T> object) {
    return insert(std::type_index(typeid(T)), std::move(object));
  }

  // The object of kind T under `id`; fails with "The resource id <id> is invalid." when the id is
  // unknown or names an object of another kind.
  template <class T>
  quillbox::result<std::shared_ptr<T>> get(std::uint32_t id) const {
    auto found = find(std::type_index(typeid(T)), id);
    if (!found) return quillbox::unexpected(found.error());
    return std::static_pointer_cast<T>(*found);
  }

  // Frees `id`; true when it was present.
  bool close(std::uint32_t id);
  // Frees everything (the web view is going away, or the application exits).
  void clear();
  std::size_t size() const;

  static std::string invalid_id_text(std::uint32_t id);

 private:
  struct Entry {
    std::type_index kind;
    std::shared_ptr<void> object;
  };
  std::uint32_t insert(std::type_index kind, std::shared_ptr<void> object);
  quillbox::result<std::shared_ptr<void>> find(std::type_index kind, std::uint32_t id) const;

  mutable std::mutex m_mutex;
  std::map<std::uint32_t, Entry> m_entries;
  std::uint32_t m_next_id = 1;
};

// The tables of all web views, by web-view label. Thread: any.
class ResourceTables {
 public:
  // The table of `webview_label`, created at first use.
  std::shared_ptr<ResourceTable> table(const std::string& webview_label);
  // Drops the table of a web view that went away.
  void remove(const std::string& webview_label);
  // Releases every object (exit clean-up).
  void clear();

 private:
  std::mutex m_mutex;
  std::map<std::string, std::shared_ptr<ResourceTable>, std::less<>> m_tables;
};

}  // namespace quillbox::update
