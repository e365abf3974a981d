// SPDX-License-Identifier: MIT
#include "base/json_reader.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <system_error>

namespace quillbox::base {
namespace {

using json = nlohmann::json;

// Greatest number of containers open at once. open() compares the stack size before it pushes, so
// 128 nested arrays are accepted and the start of the 129th fails.
constexpr std::size_t max_nesting = 128;

// Builds the value from parser events so that a repeated key can be refused; the stock DOM
// builder would silently let the last one win, and a settings key given twice is an error.
class strict_builder {
 public:
  // The builder writes straight into the caller's value, so root must outlive it. After a failed
  // parse root may hold a half-built tree.
  explicit strict_builder(json& root) : m_root(root) {}

  // Empty when the parse stopped without a text of its own, as when put() or close() meets a
  // broken sequence; parse_json_strict then supplies a general one.
  const std::string& error() const { return m_error; }

  // A false from an event method makes sax_parse stop at once and return false itself, which is
  // how a failed put() ends the parse.
  bool null() { return put(json(nullptr)) != nullptr; }
  bool boolean(bool value) { return put(json(value)) != nullptr; }
  bool number_integer(json::number_integer_t value) { return put(json(value)) != nullptr; }
  bool number_unsigned(json::number_unsigned_t value) { return put(json(value)) != nullptr; }
  bool number_float(json::number_float_t value, const json::string_t&) { return put(json(value)) != nullptr; }
  // The parser lends its own token buffer here, so the text can be moved out instead of copied.
  bool string(json::string_t& value) { return put(json(std::move(value))) != nullptr; }
  bool binary(json::binary_t& value) { return put(json::binary(std::move(value))) != nullptr; }

  // The size argument is unused: JSON text does not announce how many children follow, so the
  // container grows as they arrive.
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  // Runs before the member's value is read. It creates a null placeholder under the name and keeps
  // its address for the next put(). With {"a":1,"a":2} the second call finds "a" present and ends
  // the parse before the 2 is read.
  bool key(json::string_t& name) {
    json& object = *m_stack.back();
    // Must come before operator[], which inserts a missing member and would make a new name look
    // repeated.
    if (object.contains(name)) {
      m_error = duplicate_field_text(name);
      return false;
    }
    m_pending_member = &object[std::move(name)];
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& failure) {
    // Drop the library's "[json.exception.parse_error.101] " tag; the rest reads well.
    std::string text = failure.what();
    if (!text.empty() && text.front() == '[') {
      // The + 2 removes the bracket and the blank after it. A text without "] " is kept whole.
      if (const auto end = text.find("] "); end != std::string::npos) text.erase(0, end + 2);
    }
    m_error = std::move(text);
    return false;
  }

 private:
  // Places a finished value where the parser is; returns it, or nullptr on a broken sequence.
  // Pointers to open containers stay valid: an array only grows after its open child closed,
  // and object members live in map nodes.
  json* put(json&& value) {
    // With nothing open the value is the document itself. Returning the root's address lets open()
    // push it when it is a container.
    if (m_stack.empty()) {
      m_root = std::move(value);
      return &m_root;
    }
    json& parent = *m_stack.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    // Inside an object a value needs a key() before it; without one there is no slot to fill.
    if (m_pending_member == nullptr) return nullptr;
    *m_pending_member = std::move(value);
    json* placed = m_pending_member;
    // Cleared so that one key takes one value. If that value is an object, its own key() sets the
    // pointer again.
    m_pending_member = nullptr;
    return placed;
  }

  // Places the empty container first and pushes its final address, so children are written where
  // they belong and nothing is copied on closing.
  bool open(json&& container) {
    if (m_stack.size() >= max_nesting) {
      m_error = "recursion limit exceeded";
      return false;
    }
    json* placed = put(std::move(container));
    if (placed == nullptr) return false;
    m_stack.push_back(placed);
    return true;
  }

  bool close() {
    if (m_stack.empty()) return false;
    // Only the pointer goes; the finished container already sits in its parent.
    m_stack.pop_back();
    return true;
  }

  json& m_root;
  // The containers still open, outermost first; back() receives the next key or value. The
  // pointers own nothing, they lead into the tree under m_root.
  std::vector<json*> m_stack;
  // Slot made by key() and not yet filled by put(); null while an array is the innermost
  // container.
  json* m_pending_member = nullptr;
  std::string m_error;
};

// Collects digits from the lowest up, then appends them in reverse without leading zeros: 0x1f
// stores 'f' and '1' and appends "1f". Eight slots hold any 32-bit value, and the do-while gives
// zero its one digit.
void append_hex(std::string& out, std::uint32_t value) {
  static constexpr char digits[] = "0123456789abcdef";
  char buffer[8];
  std::size_t length = 0;
  do {
    buffer[length++] = digits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (length > 0) out += buffer[--length];
}

// Decodes one UTF-8 sequence at `i`; returns its length, 0 when it is not valid UTF-8.
std::size_t utf8_sequence(std::string_view text, std::size_t i, std::uint32_t& code_point) {
  // i must be inside text. The lead byte fixes the length, its own payload bits and the smallest
  // code point that needs this length.
  const auto b0 = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  std::uint32_t minimum = 0;
  // 0xC0 and 0xC1 could only begin overlong forms and 0x80 to 0xBF are continuation bytes, so they
  // end in the last branch.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, code_point = b0 & 0x1Fu, minimum = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, code_point = b0 & 0x0Fu, minimum = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, code_point = b0 & 0x07u, minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its absent bytes are read.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    // A continuation byte has the form 10xxxxxx and adds six bits: E2 82 AC gives 0x2, then 0x82,
    // then 0x20AC.
    if ((b & 0xC0u) != 0x80u) return 0;
    code_point = (code_point << 6) | (b & 0x3Fu);
  }
  // Refuses what the byte patterns let through: E0 80 80 is overlong (0 is below 0x800), F4 90 80
  // 80 exceeds 0x10FFFF, and ED A0 80 is the surrogate 0xD800.
  if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return 0;
  return length;
}

// A string as a debug-quoted literal: quotes, backslashes and control characters escaped,
// other text kept. Bytes that are not UTF-8 show as U+FFFD.
std::string quote_string(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
          if (byte < 0x20 || byte == 0x7F) {
            out += "\\u{";
            append_hex(out, byte);
            out += '}';
          } else {
            out += c;
          }
      }
      ++i;
      continue;
    }
    std::uint32_t code_point = 0;
    const std::size_t length = utf8_sequence(text, i, code_point);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Advances one byte only, so valid text after a broken byte is still recognised: FF 41 gives
      // U+FFFD and then "A".
      ++i;
    } else if (code_point < 0xA0) {  // C1 control characters
      out += "\\u{";
      append_hex(out, code_point);
      out += '}';
      i += length;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  out += '"';
  return out;
}

// Shortest round-trip digits, written in plain decimal for magnitudes from 1e-5 up to 1e16
// and in exponent form outside, always showing that the number is a float ("2.0", "1e21").
std::string format_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  // Without a precision, to_chars yields the fewest digits that read back as the same double, such
  // as "1.5e+00". The rest of the function only rearranges that text.
  const auto converted = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (converted.ec != std::errc()) return "NaN";  // cannot happen with this buffer size
  const std::string_view scientific(buffer, static_cast<std::size_t>(converted.ptr - buffer));

  std::string out;
  std::size_t pos = 0;
  if (scientific[pos] == '-') {
    out += '-';
    ++pos;
  }
  const std::size_t e = scientific.find('e');
  std::string digits;
  for (std::size_t i = pos; i < e; ++i) {
    if (scientific[i] != '.') digits += scientific[i];
  }
  int exponent = 0;
  // from_chars takes a minus sign but no plus, so a '+' is stepped over.
  std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1), scientific.data() + scientific.size(),
                  exponent);
  // Zero fits none of the ranges below. Handled here it keeps its sign, "0.0" or "-0.0".
  if (digits == "0") return out + "0.0";

  const auto length = static_cast<int>(digits.size());
  const int kk = exponent + 1;  // the value lies in [10^(kk-1), 10^kk)
  const int k = kk - length;    // value = digits * 10^k
  // The digits end at or before the point: 1500 has digits "15", kk 4 and k 2, so two zeros and
  // ".0" follow. 1e16 has kk 17 and takes the exponent form.
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    // The point falls inside the digits: 12.5 has "125" and kk 2, giving "12", "." and "5".
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    // 0.00001 has kk -4, so four zeros precede its digit; 0.000001 has kk -5 and becomes "1e-6".
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

// Backs read_u32 and read_u64. The range is checked before the cast, so nothing is cut off:
// 4294967296 read as u32 is an invalid value, while 5.0 has float storage and is an invalid type.
template <class Unsigned>
result<Unsigned> read_unsigned(const json& value, std::string_view expected) {
  // Tested first because is_number_integer() is also true for unsigned storage, whose upper half
  // does not fit the signed type.
  if (value.is_number_unsigned()) {
    const auto number = value.get<json::number_unsigned_t>();
    if (number > std::numeric_limits<Unsigned>::max()) return fail(invalid_value_text(value, expected));
    return static_cast<Unsigned>(number);
  }
  if (value.is_number_integer()) {
    // Signed storage: the parser only uses it for negative numbers, but built values may hold
    // any sign.
    const auto number = value.get<json::number_integer_t>();
    // The sign is tested before the cast: as a uint64, -1 would be the largest value and pass for
    // u64.
    if (number < 0 || static_cast<std::uint64_t>(number) > std::numeric_limits<Unsigned>::max()) {
      return fail(invalid_value_text(value, expected));
    }
    return static_cast<Unsigned>(number);
  }
  return fail(invalid_type_text(value, expected));
}

}  // namespace

result<nlohmann::json> parse_json_strict(std::string_view text) {
  json root;
  strict_builder builder(root);
  // The last two arguments demand that the text ends after one value and refuse comments.
  const bool parsed = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true, false);
  if (!parsed) {
    return fail(builder.error().empty() ? std::string("invalid JSON text") : builder.error());
  }
  return root;
}

// Arrays and objects are named without their content, while a string is quoted in full, so its
// length sets the length of the message.
std::string describe_unexpected(const nlohmann::json& value) {
  switch (value.type()) {
    case json::value_t::null:
    case json::value_t::discarded: return "null";
    case json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case json::value_t::number_integer: return "integer `" + std::to_string(value.get<json::number_integer_t>()) + "`";
    case json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<json::number_unsigned_t>()) + "`";
    case json::value_t::number_float: return "floating point `" + format_float(value.get<json::number_float_t>()) + "`";
    case json::value_t::string: return "string " + quote_string(value.get_ref<const json::string_t&>());
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    case json::value_t::binary: return "byte array";
  }
  return "null";
}

std::string invalid_type_text(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + describe_unexpected(value) + ", expected " + std::string(expected);
}

std::string invalid_value_text(const nlohmann::json& value, std::string_view expected) {
  return "invalid value: " + describe_unexpected(value) + ", expected " + std::string(expected);
}

std::string missing_field_text(std::string_view field) { return "missing field `" + std::string(field) + "`"; }

std::string duplicate_field_text(std::string_view field) { return "duplicate field `" + std::string(field) + "`"; }

// Names are listed in the caller's order. Two are joined by "or"; three or more are separated by
// commas alone.
std::string unknown_variant_text(std::string_view variant, std::initializer_list<std::string_view> expected) {
  std::string out = "unknown variant `" + std::string(variant) + "`, ";
  if (expected.size() == 0) return out + "there are no variants";
  out += expected.size() > 2 ? "expected one of " : "expected ";
  std::size_t index = 0;
  for (const auto name : expected) {
    if (index > 0) out += expected.size() == 2 ? " or " : ", ";
    out += '`';
    out += name;
    out += '`';
    ++index;
  }
  return out;
}

result<std::string> read_string(const nlohmann::json& value) {
  return read_string_expecting(value, "a borrowed string");
}

result<std::string> read_string_expecting(const nlohmann::json& value, std::string_view expected) {
  if (!value.is_string()) return fail(invalid_type_text(value, expected));
  return value.get<std::string>();
}

result<bool> read_bool(const nlohmann::json& value) {
  if (!value.is_boolean()) return fail(invalid_type_text(value, "a boolean"));
  return value.get<bool>();
}

result<std::uint32_t> read_u32(const nlohmann::json& value) { return read_unsigned<std::uint32_t>(value, "u32"); }

result<std::uint64_t> read_u64(const nlohmann::json& value) { return read_unsigned<std::uint64_t>(value, "u64"); }

// Stops at the first element that is not a string and returns its error, dropping what was read
// before. An empty array gives an empty list.
result<std::vector<std::string>> read_string_list(const nlohmann::json& value) {
  if (!value.is_array()) return fail(invalid_type_text(value, "a sequence"));
  std::vector<std::string> out;
  out.reserve(value.size());
  for (const auto& element : value) {
    auto text = read_string_expecting(element, "a string");
    if (!text) return unexpected(std::move(text).error());
    out.push_back(std::move(*text));
  }
  return out;
}

// The result points into object and is valid only while that member exists. Unlike operator[], the
// lookup never adds a member.
const nlohmann::json* find_field(const nlohmann::json& object, std::string_view key) noexcept {
  if (!object.is_object()) return nullptr;
  const auto& members = object.get_ref<const json::object_t&>();
  const auto found = members.find(key);
  return found == members.end() ? nullptr : &found->second;
}

}  // namespace quillbox::base
