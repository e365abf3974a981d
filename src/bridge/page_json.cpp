// SPDX-License-Identifier: MIT
#include "bridge/page_json.hpp"

#include <string>
#include <utility>
#include <vector>

#include "bridge/json_read.hpp"

namespace quillbox::bridge {
namespace {

using nlohmann::json;

// What each part of a value takes from the C library's allocator on a 64-bit system (an
// allocation of n bytes takes n + 8 rounded up to 16). Arrays are charged for each block their
// growth allocates, so the count also covers the moment when the old and the new block of a
// growing array are both held.
constexpr std::size_t object_member_cost = 96;  // a map node: links, key, value
constexpr std::size_t root_cost = 16;
constexpr std::size_t object_cost = 64;  // the map itself, allocated apart
constexpr std::size_t array_cost = 32;   // the vector itself, allocated apart
constexpr std::size_t string_cost = 48;  // a string value is allocated apart
constexpr std::size_t short_string_capacity = 15;

// The heap block of a string too long to be held inline.
std::size_t text_cost(std::size_t length) { return length > short_string_capacity ? length + 24 : 0; }

// The block that growing a vector of `size` elements (at its capacity) allocates.
std::size_t growth_cost(std::size_t size, std::size_t element_size) {
  return (size == 0 ? 1 : 2 * size) * element_size + 16;
}

// Builds the value as nlohmann's own DOM reader does, counting what it allocates.
class CountingBuilder {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  CountingBuilder(json& root, const PageJsonOptions& options) : m_root(root), m_options(options) {}

  bool null() { return add(json(nullptr), 0); }
  bool boolean(bool value) { return add(json(value), 0); }
  bool number_integer(number_integer_t value) { return add(json(value), 0); }
  bool number_unsigned(number_unsigned_t value) {
    if (m_in_bytes && m_stack.size() == m_bytes_depth && value <= 255) {
      if (m_bytes.size() == m_bytes.capacity() && !charge(growth_cost(m_bytes.size(), 1))) return false;
      m_bytes.push_back(static_cast<std::uint8_t>(value));
      return true;
    }
    return add(json(value), 0);
  }
  bool number_float(number_float_t value, const string_t&) { return add(json(value), 0); }
  bool string(string_t& value) {
    const std::size_t cost = string_cost + text_cost(value.size());
    return add(json(std::move(value)), cost);
  }
  bool binary(binary_t& value) { return add(json::binary(std::move(value)), 0); }

  bool start_object(std::size_t) {
    if (!open()) return false;
    json* object = insert(json(json::value_t::object), object_cost);
    if (object == nullptr) return false;
    m_stack.push_back(object);
    return true;
  }
  bool key(string_t& name) {
    if (!charge(object_member_cost + text_cost(name.size()))) return false;
    if (m_stack.size() == 1 && !m_options.bytes_member.empty() && name == m_options.bytes_member) {
      // A later member of the same name replaces the earlier one, as in the value.
      m_bytes_member_next = true;
      m_read_bytes.reset();
    } else {
      m_bytes_member_next = false;
    }
    m_member = &(*m_stack.back())[name];
    return true;
  }
  bool end_object() {
    m_stack.pop_back();
    --m_depth;
    return true;
  }
  bool start_array(std::size_t) {
    if (!open()) return false;
    const bool bytes = m_bytes_member_next && m_stack.size() == 1;
    json* array = insert(json(json::value_t::array), array_cost);
    if (array == nullptr) return false;
    m_stack.push_back(array);
    if (bytes) {
      m_in_bytes = true;
      m_bytes_depth = m_stack.size();
      m_bytes.clear();
    }
    return true;
  }
  bool end_array() {
    if (m_in_bytes && m_stack.size() == m_bytes_depth) {
      m_in_bytes = false;
      m_read_bytes = std::move(m_bytes);
      m_bytes = Bytes();
    }
    m_stack.pop_back();
    --m_depth;
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error) {
    if (!m_failure) m_failure = error.what();
    return false;
  }

  std::optional<std::string>& failure() { return m_failure; }
  std::optional<Bytes>& read_bytes() { return m_read_bytes; }

 private:
  bool charge(std::size_t cost) {
    m_cost += cost;
    if (m_cost <= m_options.max_value_bytes) return true;
    m_failure = std::string(page_json_too_large_text);
    return false;
  }

  bool open() {
    if (m_depth >= max_page_json_depth) {
      m_failure = "recursion limit exceeded";
      return false;
    }
    ++m_depth;
    return true;
  }

  // A value that is not a byte ends the byte reading: the bytes so far become numbers.
  bool leave_bytes() {
    m_in_bytes = false;
    auto& array = m_stack.back()->get_ref<json::array_t&>();
    if (!charge(growth_cost(m_bytes.size(), sizeof(json)))) return false;
    array.reserve(m_bytes.size() * 2);
    for (const std::uint8_t byte : m_bytes) array.emplace_back(byte);
    m_bytes = Bytes();
    return true;
  }

  json* insert(json value, std::size_t cost) {
    if (m_in_bytes && m_stack.size() == m_bytes_depth && !leave_bytes()) return nullptr;
    if (m_stack.empty()) {
      if (!charge(root_cost + cost)) return nullptr;
      m_root = std::move(value);
      return &m_root;
    }
    json* top = m_stack.back();
    if (top->is_array()) {
      auto& array = top->get_ref<json::array_t&>();
      if (array.size() == array.capacity() && !charge(growth_cost(array.size(), sizeof(json)))) return nullptr;
      if (!charge(cost)) return nullptr;
      array.push_back(std::move(value));
      return &array.back();
    }
    if (!charge(cost)) return nullptr;  // the member's node was counted with its key
    *m_member = std::move(value);
    if (m_stack.size() == 1) m_bytes_member_next = false;
    return m_member;
  }

  bool add(json value, std::size_t cost) { return insert(std::move(value), cost) != nullptr; }

  json& m_root;
  const PageJsonOptions& m_options;
  std::vector<json*> m_stack;
  json* m_member = nullptr;
  int m_depth = 0;
  std::size_t m_cost = 0;
  std::optional<std::string> m_failure;
  bool m_bytes_member_next = false;
  bool m_in_bytes = false;
  std::size_t m_bytes_depth = 0;
  Bytes m_bytes;
  std::optional<Bytes> m_read_bytes;
};

}  // namespace

result<PageJson> parse_page_json(std::string_view text, const PageJsonOptions& options) {
  PageJson out;
  CountingBuilder builder(out.value, options);
  bool parsed = false;
  try {
    parsed = json::sax_parse(text, &builder);
  } catch (const json::exception& e) {
    return fail(e.what());
  }
  if (!parsed || builder.failure()) return fail(builder.failure() ? std::move(*builder.failure()) : "parse error");
  out.bytes = std::move(builder.read_bytes());
  return out;
}

}  // namespace quillbox::bridge
