// SPDX-License-Identifier: MIT
#pragma once
// Header fields of one HTTP message.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillbox::base {

// True when two header names are the same name: ASCII letters compare without case, every other
// byte exactly. Thread: any.
bool same_header_name(std::string_view a, std::string_view b) noexcept;

// Header fields in the order they came, repeats kept; names keep their casing and compare with
// same_header_name. Thread: any (a value).
class HttpHeaders {
 public:
  using Field = std::pair<std::string, std::string>;

  HttpHeaders() = default;
  HttpHeaders(std::initializer_list<Field> fields) : m_fields(fields) {}

  void add(std::string name, std::string value) { m_fields.emplace_back(std::move(name), std::move(value)); }
  void reserve(std::size_t fields) { m_fields.reserve(fields); }
  // Replaces the value of the first field called `name` and drops its repeats, or adds the field.
  void set(std::string_view name, std::string value);
  // Drops every field called `name`.
  void remove(std::string_view name);
  // The first field called `name`, or nullptr.
  const std::string* find(std::string_view name) const;
  // Every field called `name`, values joined by ", " in order, as HTTP combines repeats; nullopt
  // without one.
  std::optional<std::string> combined(std::string_view name) const;
  // The same without a copy for a lone field, the usual case: a view of its value, or, for
  // repeats, of `joined`, which then holds them joined.
  std::optional<std::string_view> combined(std::string_view name, std::string& joined) const;
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  const std::vector<Field>& fields() const noexcept { return m_fields; }
  std::vector<Field>::const_iterator begin() const noexcept { return m_fields.begin(); }
  std::vector<Field>::const_iterator end() const noexcept { return m_fields.end(); }
  std::size_t size() const noexcept { return m_fields.size(); }
  bool empty() const noexcept { return m_fields.empty(); }
  void clear() noexcept { m_fields.clear(); }

  friend bool operator==(const HttpHeaders&, const HttpHeaders&) = default;

 private:
  std::vector<Field> m_fields;
};

}  // namespace quillbox::base
