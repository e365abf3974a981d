// SPDX-License-Identifier: MIT
#include "base/rfc3339.hpp"

#include <cstddef>
#include <string>
#include <utility>

namespace quillbox::base {
namespace {

// Converts between RFC 3339 text and an instant in Unix seconds, by way of a day count. Parsing
// walks a cursor over the text from left to right, checks the date and time ranges once the whole
// text has the right shape, then subtracts the offset to reach UTC. Formatting goes the other way:
// it adds the offset, splits the sum into days and seconds of the day, and writes the fields. Both
// directions share the calendar functions, which are pure integer arithmetic and accept days
// before 1970.
constexpr std::int64_t seconds_per_day = 86'400;
// 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z: the years that four digits can hold.
constexpr std::int64_t first_writable_second = -62'167'219'200;
constexpr std::int64_t last_writable_second = 253'402'300'799;

// C++ division rounds toward zero, which would put the second before 1970 into day 0. Here
// floor_div(-1, 86400) is -1, so the remainder a - q * b stays at 0 or above for a positive b.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

class cursor {
 public:
  explicit cursor(std::string_view text) : m_text(text) {}

  std::size_t position() const { return m_pos; }
  bool at_end() const { return m_pos == m_text.size(); }
  // Needs a character to be left: callers test at_end() first.
  char peek() const { return m_text[m_pos]; }
  void skip() { ++m_pos; }

  // Reads exactly `count` digits.
  result<unsigned> digits(std::size_t count, std::string_view what) {
    // The callers ask for at most four digits, so the value stays within 9999 and cannot overflow.
    unsigned value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (at_end()) return fail("premature end of input while reading the " + std::string(what));
      const char c = peek();
      if (c < '0' || c > '9') return fail(unexpected_text(std::string("a digit of the ") + std::string(what)));
      value = value * 10 + static_cast<unsigned>(c - '0');
      skip();
    }
    return value;
  }

  // Consumes `c` (or its lower-case form when `either_case`).
  result<void> expect(char c, std::string_view what, bool either_case = false) {
    if (at_end()) return fail("premature end of input, expected " + std::string(what));
    const char got = peek();
    // The lower-case form is worked out by ASCII distance, so either_case makes sense only when
    // `c` is an upper-case letter: 'T' - 'A' + 'a' is 't'.
    if (got != c && !(either_case && got == c - 'A' + 'a')) return fail(unexpected_text(what));
    skip();
    return {};
  }

  // Reports the current position, so it must be called before skip() moves past the offending
  // character.
  std::string unexpected_text(std::string_view expected) const {
    return "unexpected character at byte " + std::to_string(m_pos) + ", expected " + std::string(expected);
  }

 private:
  std::string_view m_text;
  std::size_t m_pos = 0;
};

// Needs a value of 0 to 99. From 100 on, the first character would no longer be a digit.
void append_two_digits(std::string& out, unsigned value) {
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

std::string two_digits(unsigned value) {
  std::string out;
  append_two_digits(out, value);
  return out;
}

}  // namespace

// 2000 is a leap year and 1900 is not. The remainders are compared with zero alone, so negative
// years work too.
bool is_leap_year(std::int64_t year) noexcept { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned days_in_month(std::int64_t year, unsigned month) noexcept {
  static constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Guards the table index below, and the 0 makes every day number too large for such a month.
  if (month < 1 || month > 12) return 0;
  if (month == 2 && is_leap_year(year)) return 29;
  return lengths[month - 1];
}

// The era-based conversion: 400-year eras of 146097 days, years starting in March so that
// the leap day falls at the end.
std::int64_t days_from_civil(const CivilDate& date) noexcept {
  // January and February count as months 10 and 11 of the year before, so 1970-01-01 is handled as
  // part of 1969.
  const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t year_of_era = y - era * 400;
  const std::int64_t m = date.month;
  // From March on, month lengths repeat in groups of five that add up to 153 days, and the + 2 and
  // the division by 5 spread the 31s correctly. January has index 10, which gives (1530 + 2) / 5 =
  // 306 days before its first.
  const std::int64_t day_of_year = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + date.day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // The constant is the day number of 1970-01-01 counted from 0000-03-01. For that date era is 4
  // and day_of_era 135080, and 4 * 146097 + 135080 - 719468 is 0.
  return era * 146'097 + day_of_era - 719'468;
}

CivilDate civil_from_days(std::int64_t days) noexcept {
  const std::int64_t z = days + 719'468;
  const std::int64_t era = floor_div(z, 146'097);
  const std::int64_t day_of_era = z - era * 146'097;
  // Takes the leap days out before dividing by 365. The last term matters on the final day of an
  // era, 146096: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
  const std::int64_t year_of_era = (day_of_era - day_of_era / 1'460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Inverse of the 153-day formula in days_from_civil: day 306 gives (1530 + 2) / 153 = 10, which
  // is January, and the day of the month comes out as 306 - 306 + 1 = 1.
  const std::int64_t mp = (5 * day_of_year + 2) / 153;
  CivilDate out;
  out.day = static_cast<unsigned>(day_of_year - (153 * mp + 2) / 5 + 1);
  out.month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  // Undoes the shift of January and February into the year before.
  out.year = year_of_era + era * 400 + (out.month <= 2 ? 1 : 0);
  return out;
}

result<DateTime> parse_rfc3339(std::string_view text) {
  cursor in(text);
  CivilDate date;

  // The date and time fields are only read here. Their ranges are checked after the whole text has
  // been consumed, so a malformed text is reported before an impossible date.
  auto year = in.digits(4, "year");
  if (!year) return unexpected(std::move(year).error());
  if (auto r = in.expect('-', "'-' after the year"); !r) return unexpected(std::move(r).error());
  auto month = in.digits(2, "month");
  if (!month) return unexpected(std::move(month).error());
  if (auto r = in.expect('-', "'-' after the month"); !r) return unexpected(std::move(r).error());
  auto day = in.digits(2, "day");
  if (!day) return unexpected(std::move(day).error());
  if (auto r = in.expect('T', "'T' between date and time", true); !r) return unexpected(std::move(r).error());
  auto hour = in.digits(2, "hour");
  if (!hour) return unexpected(std::move(hour).error());
  if (auto r = in.expect(':', "':' after the hour"); !r) return unexpected(std::move(r).error());
  auto minute = in.digits(2, "minute");
  if (!minute) return unexpected(std::move(minute).error());
  if (auto r = in.expect(':', "':' after the minute"); !r) return unexpected(std::move(r).error());
  auto second = in.digits(2, "second");
  if (!second) return unexpected(std::move(second).error());

  std::uint32_t nanoseconds = 0;
  if (!in.at_end() && in.peek() == '.') {
    in.skip();
    std::size_t count = 0;
    while (!in.at_end() && in.peek() >= '0' && in.peek() <= '9') {
      // Further digits are consumed but not added, which keeps the value below 10^9 and within 32
      // bits however long the fraction is.
      if (count < 9) nanoseconds = nanoseconds * 10 + static_cast<std::uint32_t>(in.peek() - '0');
      ++count;
      in.skip();
    }
    if (count == 0) {
      if (in.at_end()) return fail("premature end of input, expected a digit of the fraction");
      return fail(in.unexpected_text("a digit of the fraction"));
    }
    // Scales a short fraction up to nanoseconds: ".5" is read as 5 with count 1, and eight more
    // factors of ten make it 500000000.
    for (; count < 9; ++count) nanoseconds *= 10;
  }

  std::int32_t offset_minutes = 0;
  if (in.at_end()) return fail("premature end of input, expected the UTC offset");
  if (in.peek() == 'Z' || in.peek() == 'z') {
    in.skip();
  } else if (in.peek() == '+' || in.peek() == '-') {
    const bool negative = in.peek() == '-';
    in.skip();
    auto offset_hour = in.digits(2, "offset hour");
    if (!offset_hour) return unexpected(std::move(offset_hour).error());
    if (auto r = in.expect(':', "':' in the UTC offset"); !r) return unexpected(std::move(r).error());
    auto offset_minute = in.digits(2, "offset minute");
    if (!offset_minute) return unexpected(std::move(offset_minute).error());
    if (*offset_hour > 23) return fail("offset hour " + std::to_string(*offset_hour) + " is out of range (0 to 23)");
    if (*offset_minute > 59) {
      return fail("offset minute " + std::to_string(*offset_minute) + " is out of range (0 to 59)");
    }
    offset_minutes = static_cast<std::int32_t>(*offset_hour * 60 + *offset_minute);
    if (negative) offset_minutes = -offset_minutes;
  } else {
    return fail(in.unexpected_text("'Z' or a UTC offset"));
  }
  if (!in.at_end()) return fail("unexpected trailing characters at byte " + std::to_string(in.position()));

  date.year = *year;
  date.month = *month;
  date.day = *day;
  // The month has to be checked before the day: days_in_month returns 0 for month 13, and the
  // error would then blame the day.
  if (date.month < 1 || date.month > 12) {
    return fail("month " + std::to_string(date.month) + " is out of range (1 to 12)");
  }
  if (date.day < 1 || date.day > days_in_month(date.year, date.month)) {
    return fail("day " + std::to_string(date.day) + " is out of range for " + two_digits(*year / 100) +
                two_digits(*year % 100) + "-" + two_digits(date.month));
  }
  if (*hour > 23) return fail("hour " + std::to_string(*hour) + " is out of range (0 to 23)");
  if (*minute > 59) return fail("minute " + std::to_string(*minute) + " is out of range (0 to 59)");
  if (*second > 60) return fail("second " + std::to_string(*second) + " is out of range (0 to 60)");

  // Minutes since local midnight. Subtracting the offset may take this below 0 or past 1439, that
  // is, into the neighbouring UTC day.
  std::int64_t local_minutes = static_cast<std::int64_t>(*hour) * 60 + *minute;
  unsigned seconds = *second;
  if (seconds == 60) {
    // Leap seconds are inserted at the end of a UTC day, so ":60" is only real at 23:59Z.
    const std::int64_t utc_minute_of_day = ((local_minutes - offset_minutes) % 1440 + 1440) % 1440;
    // For 00:59:60+01:00 the difference is 59 - 60 = -1, which wraps to 1439, or 23:59 UTC, and is
    // accepted.
    if (utc_minute_of_day != 23 * 60 + 59) return fail("a leap second is only valid at 23:59 UTC");
    // Any fraction given with the leap second is replaced, so the result stays before the next
    // minute.
    seconds = 59;
    nanoseconds = 999'999'999;
  }

  DateTime out;
  // Local time minus the offset is UTC: 1970-01-01T00:00:00+02:00 gives -7200.
  out.unix_seconds = days_from_civil(date) * seconds_per_day + (local_minutes - offset_minutes) * 60 + seconds;
  out.nanoseconds = nanoseconds;
  out.offset_minutes = offset_minutes;
  return out;
}

result<std::string> format_rfc3339(const DateTime& value) {
  if (value.nanoseconds > 999'999'999)
    return fail("nanoseconds " + std::to_string(value.nanoseconds) + " out of range");
  if (value.offset_minutes < -1439 || value.offset_minutes > 1439) {
    return fail("UTC offset of " + std::to_string(value.offset_minutes) + " minutes is out of range");
  }
  // Checked before adding the offset so that extreme instants cannot overflow.
  if (value.unix_seconds < first_writable_second - seconds_per_day ||
      value.unix_seconds > last_writable_second + seconds_per_day) {
    // A day of slack exceeds the largest offset, 1439 minutes, so no instant with a writable local
    // year is turned away here. The exact check follows on the local time.
    return fail("the date is outside the years 0000 to 9999");
  }
  const std::int64_t local = value.unix_seconds + static_cast<std::int64_t>(value.offset_minutes) * 60;
  if (local < first_writable_second || local > last_writable_second) {
    return fail("the date is outside the years 0000 to 9999");
  }
  // Rounding down keeps second_of_day within 0 to 86399 before 1970 as well: local -1 is day -1,
  // second 86399.
  const std::int64_t days = floor_div(local, seconds_per_day);
  const auto second_of_day = static_cast<unsigned>(local - days * seconds_per_day);
  const CivilDate date = civil_from_days(days);

  std::string out;
  // The longest output: 19 characters of date and time, 10 of fraction and 6 of offset.
  out.reserve(35);
  // The range check on `local` has limited the year to 0 to 9999, so the cast and the two pairs of
  // digits lose nothing.
  const auto year = static_cast<unsigned>(date.year);
  append_two_digits(out, year / 100);
  append_two_digits(out, year % 100);
  out += '-';
  append_two_digits(out, date.month);
  out += '-';
  append_two_digits(out, date.day);
  out += 'T';
  append_two_digits(out, second_of_day / 3600);
  out += ':';
  append_two_digits(out, second_of_day / 60 % 60);
  out += ':';
  append_two_digits(out, second_of_day % 60);
  if (value.nanoseconds != 0) {
    std::string fraction = std::to_string(value.nanoseconds);
    // Restores the leading zeros that to_string leaves out: 5000000 becomes "005000000" and, once
    // trimmed, "005". As the value is not 0, a digit always remains.
    fraction.insert(0, 9 - fraction.size(), '0');
    fraction.erase(fraction.find_last_not_of('0') + 1);
    out += '.';
    out += fraction;
  }
  if (value.offset_minutes == 0) {
    out += 'Z';
  } else {
    // The sign is written separately, so that -30 comes out as "-00:30" although its hour part is
    // zero.
    const std::int32_t magnitude = value.offset_minutes < 0 ? -value.offset_minutes : value.offset_minutes;
    out += value.offset_minutes < 0 ? '-' : '+';
    append_two_digits(out, static_cast<unsigned>(magnitude / 60));
    out += ':';
    append_two_digits(out, static_cast<unsigned>(magnitude % 60));
  }
  return out;
}

}  // namespace quillbox::base
