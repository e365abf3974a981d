// SPDX-License-Identifier: MIT
#include "base/semver.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>

namespace quillbox::base {
namespace {

// Parses semantic versions, writes them back and puts them in a total order. Parsing moves one
// position through the three numbers, then cuts out the pre-release and build parts and checks
// their dot-separated identifiers. Those parts are kept as text, with an empty string for an
// absent part, and both the writer and the comparison rely on that. Comparison goes from the
// numbers to the pre-release and then the build metadata, splitting the lists again as it walks
// them.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

// False for an empty identifier, which also keeps empty text away from compare_numeric, where
// size() - 1 would wrap around.
bool is_numeric(std::string_view identifier) {
  if (identifier.empty()) return false;
  for (const char c : identifier) {
    if (!is_digit(c)) return false;
  }
  return true;
}

std::string quote_char(char c) {
  // Going through unsigned char keeps bytes from 0x80 up from turning into negative table indexes.
  // Byte 0xE9 is shown as "byte 0xe9", so error texts stay printable ASCII.
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7F) return std::string("'") + c + "'";
  static constexpr char hex[] = "0123456789abcdef";
  return std::string("byte 0x") + hex[byte >> 4] + hex[byte & 0x0F];
}

// Reads one of the three version numbers at `pos` and advances past it.
result<std::uint64_t> parse_number(std::string_view text, std::size_t& pos, std::string_view what) {
  const std::size_t start = pos;
  while (pos < text.size() && is_digit(text[pos])) ++pos;
  if (pos == start) {
    if (start == text.size()) return fail("unexpected end of input while parsing " + std::string(what));
    return fail("unexpected character " + quote_char(text[start]) + " while parsing " + std::string(what));
  }
  // A lone "0" is a valid number, but "01" is not.
  if (pos - start > 1 && text[start] == '0') return fail("invalid leading zero in " + std::string(what));
  std::uint64_t value = 0;
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  for (std::size_t i = start; i < pos; ++i) {
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    // Tested before multiplying, since unsigned overflow would wrap silently. With
    // 1844674407370955161 read so far, a final 5 still fits and gives the 64-bit maximum, while a
    // final 6 is refused.
    if (value > (max - digit) / 10) return fail("value of " + std::string(what) + " exceeds the 64-bit range");
    value = value * 10 + digit;
  }
  return value;
}

// Checks a dot-separated identifier list; pre-release numbers may not carry leading zeros.
result<void> check_identifiers(std::string_view list, bool pre_release) {
  const std::string what = pre_release ? "pre-release identifier" : "build metadata";
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = list.find('.', start);
    const std::string_view identifier = list.substr(start, dot == std::string_view::npos ? list.npos : dot - start);
    // Catches "a..b", a trailing dot and a wholly empty list, so "1.0.0-" and "1.0.0+" both fail.
    if (identifier.empty()) return fail("empty identifier segment in " + what);
    for (const char c : identifier) {
      if (!is_identifier_char(c)) return fail("unexpected character " + quote_char(c) + " in " + what);
    }
    // Applies to all-digit identifiers: "01" is refused, while "0" and "01a" pass.
    if (pre_release && identifier.size() > 1 && identifier[0] == '0' && is_numeric(identifier)) {
      return fail("invalid leading zero in " + what);
    }
    if (dot == std::string_view::npos) return {};
    start = dot + 1;
  }
}

// Numeric identifiers compare by value without a size limit. Leading zeros (allowed only in
// build metadata) break ties so that equality stays the same as textual identity.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  // When there are nothing but zeros the search finds no position, and the minimum keeps the last
  // digit: "000" is compared as "0". Both arguments must be non-empty.
  const std::size_t a_zeros = std::min(a.find_first_not_of('0'), a.size() - 1);
  const std::size_t b_zeros = std::min(b.find_first_not_of('0'), b.size() - 1);
  const std::string_view a_value = a.substr(a_zeros);
  const std::string_view b_value = b.substr(b_zeros);
  // Without leading zeros the longer number is the larger one, and at equal length text order is
  // numeric order, so nothing is converted and nothing can overflow.
  if (a_value.size() != b_value.size()) return a_value.size() <=> b_value.size();
  if (const auto c = a_value.compare(b_value); c != 0) return c <=> 0;
  // Reached when the values are equal: "007" ranks above "07" because it is longer.
  return a.size() <=> b.size();
}

std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
  std::size_t a_pos = 0;
  std::size_t b_pos = 0;
  // A position equal to the size still stands for an identifier to read. A finished list has its
  // position at size + 1, one past the imagined final dot.
  while (a_pos <= a.size() && b_pos <= b.size()) {
    const std::size_t a_dot = std::min(a.find('.', a_pos), a.size());
    const std::size_t b_dot = std::min(b.find('.', b_pos), b.size());
    const std::string_view x = a.substr(a_pos, a_dot - a_pos);
    const std::string_view y = b.substr(b_pos, b_dot - b_pos);
    const bool x_numeric = is_numeric(x);
    const bool y_numeric = is_numeric(y);
    std::strong_ordering order = std::strong_ordering::equal;
    if (x_numeric && y_numeric) {
      order = compare_numeric(x, y);
    } else if (x_numeric != y_numeric) {
      // As in the SemVer rules, a number ranks below an identifier with letters or hyphens: "1"
      // comes before "alpha".
      order = x_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    } else {
      order = x.compare(y) <=> 0;
    }
    if (order != 0) return order;
    a_pos = a_dot + 1;
    b_pos = b_dot + 1;
  }
  // All shared identifiers equal: the list with identifiers left over ranks higher.
  const bool a_more = a_pos <= a.size();
  // For "alpha" against "alpha.1" both positions are 6 after the first round. That is past the end
  // of the first list but not the second, so the first ranks lower.
  const bool b_more = b_pos <= b.size();
  return a_more <=> b_more;
}

}  // namespace

result<SemVer> SemVer::parse(std::string_view text) {
  if (text.empty()) return fail("empty string, expected a semver version");
  SemVer version;
  std::size_t pos = 0;
  auto major = parse_number(text, pos, "major version number");
  if (!major) return unexpected(std::move(major).error());
  // `pos` now stands just after the digits, so the end of the text and a wrong character get
  // different messages.
  if (pos == text.size() || text[pos] != '.') {
    return fail(pos == text.size() ? "unexpected end of input while parsing minor version number"
                                   : "unexpected character " + quote_char(text[pos]) + " after major version number");
  }
  ++pos;
  auto minor = parse_number(text, pos, "minor version number");
  if (!minor) return unexpected(std::move(minor).error());
  if (pos == text.size() || text[pos] != '.') {
    return fail(pos == text.size() ? "unexpected end of input while parsing patch version number"
                                   : "unexpected character " + quote_char(text[pos]) + " after minor version number");
  }
  ++pos;
  auto patch = parse_number(text, pos, "patch version number");
  if (!patch) return unexpected(std::move(patch).error());
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;

  if (pos < text.size() && text[pos] != '-' && text[pos] != '+') {
    return fail("unexpected character " + quote_char(text[pos]) + " after patch version number");
  }
  if (pos < text.size() && text[pos] == '-') {
    // The '+' is looked for first because hyphens may occur in both parts: "1.0.0-a-b+c-d" has the
    // pre-release "a-b" and the build "c-d".
    const std::size_t plus = text.find('+', pos + 1);
    const std::string_view pre = text.substr(pos + 1, plus == text.npos ? text.npos : plus - pos - 1);
    if (auto checked = check_identifiers(pre, true); !checked) return unexpected(std::move(checked).error());
    // Never empty here, as check_identifiers refuses an empty list, so an empty `pre` can stand
    // for "no pre-release".
    version.pre = std::string(pre);
    pos = plus == text.npos ? text.size() : plus;
  }
  if (pos < text.size()) {  // text[pos] is '+'
    const std::string_view build = text.substr(pos + 1);
    if (auto checked = check_identifiers(build, false); !checked) return unexpected(std::move(checked).error());
    version.build = std::string(build);
  }
  return version;
}

// Gives back exactly the text that parse accepted, since leading zeros in the three numbers are
// refused there and the other parts are stored unchanged.
std::string SemVer::to_string() const {
  std::string out = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  if (!pre.empty()) out += '-' + pre;
  if (!build.empty()) out += '+' + build;
  return out;
}

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
  if (const auto c = a.major <=> b.major; c != 0) return c;
  if (const auto c = a.minor <=> b.minor; c != 0) return c;
  if (const auto c = a.patch <=> b.patch; c != 0) return c;
  if (a.pre.empty() != b.pre.empty()) {
    // A pre-release comes before its release: 1.0.0-rc.1 is less than 1.0.0.
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (!a.pre.empty()) {
    if (const auto c = compare_identifiers(a.pre, b.pre); c != 0) return c;
  }
  if (a.build.empty() != b.build.empty()) {
    // Here the rule is reversed: 1.0.0 is less than 1.0.0+1. SemVer precedence ignores build
    // metadata, but counting it lets versions with different text compare as different.
    return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  if (!a.build.empty()) return compare_identifiers(a.build, b.build);
  return std::strong_ordering::equal;
}

}  // namespace quillbox::base
