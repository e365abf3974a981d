// SPDX-License-Identifier: MIT
#pragma once
// RFC 3339 date-times ("2020-06-22T19:25:57.5+02:00") and the proleptic Gregorian day
// arithmetic behind them. Portable: no time-zone database, no C library time conversion.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace quillbox::base {

// One instant plus the UTC offset it was written with.
struct DateTime {
  std::int64_t unix_seconds = 0;    // seconds since 1970-01-01T00:00:00Z (the instant, in UTC)
  std::uint32_t nanoseconds = 0;    // 0 to 999'999'999, added to unix_seconds
  std::int32_t offset_minutes = 0;  // local time minus UTC, -1439 to 1439 ("+02:00" is 120)

  // Field-wise: the same instant written with two offsets is two different values.
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Parses a full RFC 3339 date-time: "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)".
// "t" and "z" are accepted in lower case; "-00:00" reads as offset 0. Any number of fraction
// digits is accepted; digits past the ninth are dropped. Rejects impossible dates (2021-02-29,
// 2021-04-31) and times (hour 24, minute 60). A leap second (":60") is accepted only when its
// UTC time is 23:59, and is held as 23:59:59.999999999 since Unix time has no room for it.
// Failure text says what is wrong ("day 30 is out of range for 2021-02"). Thread: any.
result<DateTime> parse_rfc3339(std::string_view text);

// Writes the canonical form: "YYYY-MM-DDTHH:MM:SS", then "." and the fraction with trailing
// zeros removed when nanoseconds is not 0, then "Z" for offset 0 or "+HH:MM"/"-HH:MM".
// Fails when a field is out of range or the local year falls outside 0000 to 9999. Thread: any.
result<std::string> format_rfc3339(const DateTime& value);

// Proleptic Gregorian calendar date; month 1 to 12, day 1 to 31.
struct CivilDate {
  std::int64_t year = 1970;
  unsigned month = 1;
  unsigned day = 1;
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Days since 1970-01-01 for a valid date (the caller checks month and day), and back.
// Exact for any year within +/- 10^12. Thread: any.
std::int64_t days_from_civil(const CivilDate& date) noexcept;
CivilDate civil_from_days(std::int64_t days) noexcept;
bool is_leap_year(std::int64_t year) noexcept;
unsigned days_in_month(std::int64_t year, unsigned month) noexcept;  // 0 for a month outside 1 to 12

}  // namespace quillbox::base
