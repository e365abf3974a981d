// SPDX-License-Identifier: MIT
#include "base/rfc3339.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace quillbox::base {
namespace {

// Checks conversion between RFC 3339 text and a DateTime of UTC seconds, nanoseconds and offset,
// along with the calendar arithmetic for days and leap years. Valid texts are parsed, compared
// field by field and formatted again, since the written form may differ from what was read.
// Refused texts are matched against the full error message, including the byte position where one
// is given. The calendar functions are checked by walking day by day through the years 0000 to
// 9999.
struct parse_case {
  std::string_view text;
  std::int64_t unix_seconds;
  std::uint32_t nanoseconds;
  std::int32_t offset_minutes;
  std::string_view canonical;  // what formatting the parsed value writes
};

// The offset is subtracted to reach UTC: 00:30 at +23:59 on 1 January 2020 is 00:31 UTC on 31
// December 2019. It is kept in minutes so the local form can be written back, -08:00 as -480.
// Nanoseconds count forward even before 1970, so 1937's .87 stays 870'000'000 beside negative
// seconds. Canonical text has upper-case letters, "Z" for a zero offset of either sign and no
// trailing zeros in the fraction.
TEST(Rfc3339Parse, ValidTextsAndTheirCanonicalForm) {
  const parse_case cases[] = {
      {"1970-01-01T00:00:00Z", 0, 0, 0, "1970-01-01T00:00:00Z"},
      {"1969-12-31T23:59:59Z", -1, 0, 0, "1969-12-31T23:59:59Z"},
      {"2020-06-22T19:25:57Z", 1'592'853'957, 0, 0, "2020-06-22T19:25:57Z"},
      {"1985-04-12T23:20:50.52Z", 482'196'050, 520'000'000, 0, "1985-04-12T23:20:50.52Z"},
      {"1996-12-19T16:39:57-08:00", 851'042'397, 0, -480, "1996-12-19T16:39:57-08:00"},
      {"1937-01-01T12:00:27.87+00:20", -1'041'337'173, 870'000'000, 20, "1937-01-01T12:00:27.87+00:20"},
      {"2024-03-10T02:30:00+05:45", 1'710'017'100, 0, 345, "2024-03-10T02:30:00+05:45"},
      {"2020-06-22t19:25:57z", 1'592'853'957, 0, 0, "2020-06-22T19:25:57Z"},
      {"2020-06-22T19:25:57+00:00", 1'592'853'957, 0, 0, "2020-06-22T19:25:57Z"},
      {"2020-06-22T19:25:57-00:00", 1'592'853'957, 0, 0, "2020-06-22T19:25:57Z"},
      {"2020-06-22T19:25:57.000Z", 1'592'853'957, 0, 0, "2020-06-22T19:25:57Z"},
      {"2020-06-22T19:25:57.000000001Z", 1'592'853'957, 1, 0, "2020-06-22T19:25:57.000000001Z"},
      {"2020-06-22T19:25:57.1234567891234Z", 1'592'853'957, 123'456'789, 0, "2020-06-22T19:25:57.123456789Z"},
      {"2000-02-29T12:00:00Z", 951'825'600, 0, 0, "2000-02-29T12:00:00Z"},
      {"0000-01-01T00:00:00Z", -62'167'219'200, 0, 0, "0000-01-01T00:00:00Z"},
      {"0001-01-01T00:00:00Z", -62'135'596'800, 0, 0, "0001-01-01T00:00:00Z"},
      {"9999-12-31T23:59:59.999999999Z", 253'402'300'799, 999'999'999, 0, "9999-12-31T23:59:59.999999999Z"},
      {"2020-01-01T00:30:00+23:59", 1'577'752'260, 0, 1439, "2020-01-01T00:30:00+23:59"},
      // Leap seconds, only at the end of a UTC day; held as the last instant of 23:59:59.
      {"1990-12-31T23:59:60Z", 662'687'999, 999'999'999, 0, "1990-12-31T23:59:59.999999999Z"},
      {"1990-12-31T15:59:60-08:00", 662'687'999, 999'999'999, -480, "1990-12-31T15:59:59.999999999-08:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_rfc3339(c.text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().text;
    EXPECT_EQ(parsed->unix_seconds, c.unix_seconds);
    EXPECT_EQ(parsed->nanoseconds, c.nanoseconds);
    EXPECT_EQ(parsed->offset_minutes, c.offset_minutes);
    // Formats the parsed value rather than one built by hand, so the stored offset and fraction
    // are shown to suffice for the canonical text.
    const auto written = format_rfc3339(*parsed);
    ASSERT_TRUE(written.has_value()) << written.error().text;
    EXPECT_EQ(*written, c.canonical);
  }
}

struct bad_timestamp {
  std::string_view text;
  // Positions in it count bytes from 0: the date fills bytes 0 to 9, so a blank in place of 'T' is
  // reported at byte 10.
  std::string_view message;
};

// Text that stops early and text with a wrong character give different messages. Second 60 passes
// the range check and is judged afterwards by its UTC time: 23:59:60+01:00 is 22:59 in UTC and is
// therefore refused.
TEST(Rfc3339Parse, RejectsInvalidTexts) {
  const bad_timestamp cases[] = {
      {"", "premature end of input while reading the year"},
      {"2021-02-30T00:00:00Z", "day 30 is out of range for 2021-02"},
      {"2021-02-29T00:00:00Z", "day 29 is out of range for 2021-02"},
      {"1900-02-29T00:00:00Z", "day 29 is out of range for 1900-02"},
      {"2021-04-31T00:00:00Z", "day 31 is out of range for 2021-04"},
      {"2021-01-00T00:00:00Z", "day 0 is out of range for 2021-01"},
      {"2021-13-01T00:00:00Z", "month 13 is out of range (1 to 12)"},
      {"2021-00-01T00:00:00Z", "month 0 is out of range (1 to 12)"},
      {"2021-01-01T24:00:00Z", "hour 24 is out of range (0 to 23)"},
      {"2021-01-01T23:60:00Z", "minute 60 is out of range (0 to 59)"},
      {"2021-01-01T23:59:61Z", "second 61 is out of range (0 to 60)"},
      {"2021-01-01T12:59:60Z", "a leap second is only valid at 23:59 UTC"},
      {"1990-12-31T23:59:60+01:00", "a leap second is only valid at 23:59 UTC"},
      {"2021-01-01T00:00:00+24:00", "offset hour 24 is out of range (0 to 23)"},
      {"2021-01-01T00:00:00+01:60", "offset minute 60 is out of range (0 to 59)"},
      {"2021-01-01T00:00:00", "premature end of input, expected the UTC offset"},
      {"2021-01-01", "premature end of input, expected 'T' between date and time"},
      {"2021-01-01 00:00:00Z", "unexpected character at byte 10, expected 'T' between date and time"},
      {"2021-01-01T00:00:00.Z", "unexpected character at byte 20, expected a digit of the fraction"},
      {"2021-01-01T00:00:00.", "premature end of input, expected a digit of the fraction"},
      {"2021-01-01T00:00:00ZZ", "unexpected trailing characters at byte 20"},
      {"2021-01-01T00:00:00+0100", "unexpected character at byte 22, expected ':' in the UTC offset"},
      {"2021-01-01T00:00:00X", "unexpected character at byte 19, expected 'Z' or a UTC offset"},
      {"2021-1-01T00:00:00Z", "unexpected character at byte 6, expected a digit of the month"},
      {"21-01-01T00:00:00Z", "unexpected character at byte 2, expected a digit of the year"},
      {"+2021-01-01T00:00:00Z", "unexpected character at byte 0, expected a digit of the year"},
      {"2021/01/01T00:00:00Z", "unexpected character at byte 4, expected '-' after the year"},
      {"2021-01-01T00:00Z", "unexpected character at byte 16, expected ':' after the minute"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_rfc3339(c.text);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().text, c.message);
  }
}

TEST(Rfc3339Format, RejectsUnwritableValues) {
  // The year limit applies to the local time, not only to UTC. The two extremes of int64 also
  // guard the offset arithmetic, as taking 60 minutes off the minimum would overflow. Nanoseconds
  // must stay below 1'000'000'000 and the offset within 1439 minutes either way.
  const DateTime cases[] = {
      {253'402'300'800, 0, 0},  // 10000-01-01
      {-62'167'219'201, 0, 0},  // -0001-12-31
      {253'402'300'799, 0, 1},  // fine in UTC, year 10000 locally
      {std::numeric_limits<std::int64_t>::max(), 0, 0},
      {std::numeric_limits<std::int64_t>::min(), 0, -60},
      {0, 1'000'000'000, 0},
      {0, 0, 1440},
      {0, 0, -1440},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unix_seconds);
    EXPECT_FALSE(format_rfc3339(c).has_value());
  }
  // The seconds are 0000-01-01T00:00:00Z, so one minute to the west is 23:59 on the last day of
  // year -1.
  const auto year_minus_one = format_rfc3339({-62'167'219'200, 0, -1});
  ASSERT_FALSE(year_minus_one.has_value());
  EXPECT_EQ(year_minus_one.error().text, "the date is outside the years 0000 to 9999");
}

TEST(Rfc3339Format, NegativeOffsetCrossesMidnightBackwards) {
  // 90 minutes before the epoch is 22:30 on the day before. The offset's hours and minutes come
  // from its magnitude, 1 h 30, with the sign in front, and the half second still counts forward.
  const auto written = format_rfc3339({0, 500'000'000, -90});
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(*written, "1969-12-31T22:30:00.5-01:30");
}

// `days` rises by one per step while `date` moves on by the calendar rules, so both conversions
// are compared with an independent count. The walk covers 25 full cycles of 400 years, or
// 3'652'425 days.
TEST(CivilDays, EveryDayOfFourDigitYearsRoundTrips) {
  CivilDate date{0, 1, 1};
  std::int64_t days = days_from_civil(date);
  EXPECT_EQ(days, -719'528);
  while (date.year <= 9999) {
    // ASSERT stops at the first mismatch; EXPECT could report millions of them.
    ASSERT_EQ(days_from_civil(date), days) << date.year << '-' << date.month << '-' << date.day;
    ASSERT_EQ(civil_from_days(days), date) << days;
    ++days;
    // The walk relies on days_in_month for its month ends, so a wrong length there puts the date
    // out of step with the count.
    if (++date.day > days_in_month(date.year, date.month)) {
      date.day = 1;
      if (++date.month > 12) {
        date.month = 1;
        ++date.year;
      }
    }
  }
  EXPECT_EQ(days_from_civil({1970, 1, 1}), 0);
  // Years run straight from -1 to 0, so this is exactly one day before the start of the walk.
  EXPECT_EQ(days_from_civil({-1, 12, 31}), -719'529);
  EXPECT_EQ(civil_from_days(-719'529), (CivilDate{-1, 12, 31}));
}

// Century years are leap years only when divisible by 400: 2000 and 0 are, 1900 is not.
TEST(CivilDays, LeapYears) {
  EXPECT_TRUE(is_leap_year(2000));
  EXPECT_TRUE(is_leap_year(2024));
  EXPECT_TRUE(is_leap_year(0));
  EXPECT_FALSE(is_leap_year(1900));
  EXPECT_FALSE(is_leap_year(2023));
  EXPECT_EQ(days_in_month(2024, 2), 29u);
  EXPECT_EQ(days_in_month(2023, 2), 28u);
  // A month that does not exist has no days, so no day number can be in range for it.
  EXPECT_EQ(days_in_month(2023, 13), 0u);
}

}  // namespace
}  // namespace quillbox::base
