// SPDX-License-Identifier: MIT
#include "base/json_reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace quillbox::base {
namespace {

using nlohmann::json;

// Checks the functions that read typed values out of nlohmann::json, mostly by comparing exact
// error texts. The tests build on one another: first the wording for an unexpected value, then the
// readers that put that wording into "invalid type" and "invalid value" errors, then the field
// helpers that run a reader on a member of an object. The last tests cover strict parsing, which
// returns a JSON value or an error from raw text. Most tests are tables of input and expected
// text, and a trace names the row that failed.
struct describe_case {
  json value;
  std::string_view text;
};

// Pins where floats change notation: 1e15 is still written out as `1000000000000000.0` while 1e16
// becomes `1e16`, and 0.00001 stays plain while 0.000001 becomes `1e-6`. Integral floats keep a
// `.0`, so they can't be mistaken for integers in an error message, and -0.0 keeps its sign.
TEST(JsonReader, DescribesEveryKindOfValue) {
  // The row with an embedded zero byte passes an explicit length of 6, because building the string
  // from the bare literal would stop after "a". Containers and binary values are described by kind
  // alone, so an empty and a filled array give the same text.
  const describe_case cases[] = {
      {json(nullptr), "null"},
      {json(true), "boolean `true`"},
      {json(false), "boolean `false`"},
      {json(5), "integer `5`"},
      {json(-5), "integer `-5`"},
      {json(std::numeric_limits<std::uint64_t>::max()), "integer `18446744073709551615`"},
      {json(std::numeric_limits<std::int64_t>::min()), "integer `-9223372036854775808`"},
      {json(1.5), "floating point `1.5`"},
      {json(2.0), "floating point `2.0`"},
      {json(-0.0), "floating point `-0.0`"},
      {json(0.0), "floating point `0.0`"},
      {json(0.1), "floating point `0.1`"},
      {json(123456.789), "floating point `123456.789`"},
      {json(1e15), "floating point `1000000000000000.0`"},
      {json(1e16), "floating point `1e16`"},
      {json(1e21), "floating point `1e21`"},
      {json(1.5e15), "floating point `1500000000000000.0`"},
      {json(1.2345e20), "floating point `1.2345e20`"},
      {json(1.2345e25), "floating point `1.2345e25`"},
      {json(0.00001), "floating point `0.00001`"},
      {json(0.000001), "floating point `1e-6`"},
      {json(-1.5e-7), "floating point `-1.5e-7`"},
      {json(1.7976931348623157e308), "floating point `1.7976931348623157e308`"},
      {json("x"), "string \"x\""},
      {json(""), "string \"\""},
      {json("say \"hi\"\\\n\t\r"), "string \"say \\\"hi\\\"\\\\\\n\\t\\r\""},
      {json(std::string("a\0b\x01\x1F\x7F", 6)), "string \"a\\0b\\u{1}\\u{1f}\\u{7f}\""},
      {json("it's caf\xC3\xA9 \xF0\x9F\x98\x80"), "string \"it's caf\xC3\xA9 \xF0\x9F\x98\x80\""},
      {json("\xC2\x85"), "string \"\\u{85}\""},                      // a C1 control character
      {json(std::string("bad\xFF")), "string \"bad\xEF\xBF\xBD\""},  // not UTF-8: shown as U+FFFD
      {json::array(), "sequence"},
      {json::array({1, 2}), "sequence"},
      {json::object(), "map"},
      {json::binary({1, 2}), "byte array"},
  };
  for (const auto& c : cases) {
    // Names the current row in a failure, since the EXPECT line is the same for all rows.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(describe_unexpected(c.value), c.text);
  }
}

TEST(JsonReader, FloatDescriptionMatchesParsedText) {
  // Numbers written with a decimal point or exponent stay floats even when integral.
  EXPECT_EQ(describe_unexpected(json::parse("5.0")), "floating point `5.0`");
  // JSON text has no way to write infinity, so these two values are built from doubles instead of
  // being parsed.
  EXPECT_EQ(describe_unexpected(json(std::numeric_limits<double>::infinity())), "floating point `inf`");
  EXPECT_EQ(describe_unexpected(json(-std::numeric_limits<double>::infinity())), "floating point `-inf`");
  // This number is 2^64, one more than the largest 64-bit unsigned integer. The library then
  // stores it as a double, so it is described as a floating point value although the text has no
  // decimal point.
  EXPECT_EQ(describe_unexpected(json::parse("18446744073709551616")), "floating point `1.8446744073709552e19`");
}

// One input for a string reader. Successful rows leave the error empty, and their expected string
// is taken from the JSON value itself.
struct read_case {
  json value;
  bool ok;
  std::string_view error;  // when !ok
};

TEST(JsonReader, ReadString) {
  const read_case cases[] = {
      {json("Ada"), true, ""},
      {json(""), true, ""},
      {json(5), false, "invalid type: integer `5`, expected a borrowed string"},
      {json(1.5), false, "invalid type: floating point `1.5`, expected a borrowed string"},
      {json(true), false, "invalid type: boolean `true`, expected a borrowed string"},
      {json(nullptr), false, "invalid type: null, expected a borrowed string"},
      {json::array({"a"}), false, "invalid type: sequence, expected a borrowed string"},
      {json::object({{"a", 1}}), false, "invalid type: map, expected a borrowed string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    const auto text = read_string(c.value);
    // Must be an ASSERT: the branches below read either the value or the error, and reading the
    // one that isn't there has to be avoided when the outcome is unexpected.
    ASSERT_EQ(text.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*text, c.value.get<std::string>());
    } else {
      EXPECT_EQ(text.error().text, c.error);
    }
  }
  // The caller chooses the words after "expected", while the description of the found value stays
  // the same as in read_string.
  EXPECT_EQ(read_string_expecting(json(7), "a string").error().text, "invalid type: integer `7`, expected a string");
}

// There is no conversion from lookalikes: the integer 1 and the string "true" are both refused, as
// is null.
TEST(JsonReader, ReadBool) {
  EXPECT_EQ(read_bool(json(true)).value(), true);
  EXPECT_EQ(read_bool(json(false)).value(), false);
  EXPECT_EQ(read_bool(json(1)).error().text, "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(read_bool(json("true")).error().text, "invalid type: string \"true\", expected a boolean");
  EXPECT_EQ(read_bool(json(nullptr)).error().text, "invalid type: null, expected a boolean");
}

// One input for a number reader. The expected number is held in 64 bits and is compared only when
// the row succeeds; refused rows carry a 0 that is not looked at.
struct number_case {
  json value;
  bool ok;
  std::uint64_t number;
  std::string_view error;
};

// Two kinds of refusal are kept apart. An integer outside the range is an "invalid value":
// 4294967295 (2^32 - 1) is accepted, 4294967296 and -1 are not. Anything not stored as an integer
// is an "invalid type", which includes 5.0 even though it is a whole number. Signed or unsigned
// storage makes no difference as long as the value fits.
TEST(JsonReader, ReadU32) {
  const number_case cases[] = {
      {json(0), true, 0, ""},
      {json(4'294'967'295u), true, 4'294'967'295u, ""},
      {json::parse("7"), true, 7, ""},
      {json(static_cast<std::int64_t>(9)), true, 9, ""},  // signed storage, positive value
      {json(4'294'967'296u), false, 0, "invalid value: integer `4294967296`, expected u32"},
      {json(-1), false, 0, "invalid value: integer `-1`, expected u32"},
      {json::parse("5.0"), false, 0, "invalid type: floating point `5.0`, expected u32"},
      {json("5"), false, 0, "invalid type: string \"5\", expected u32"},
      {json(nullptr), false, 0, "invalid type: null, expected u32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    const auto number = read_u32(c.value);
    ASSERT_EQ(number.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*number, c.number);
    } else {
      EXPECT_EQ(number.error().text, c.error);
    }
  }
}

TEST(JsonReader, ReadU64) {
  EXPECT_EQ(read_u64(json(std::numeric_limits<std::uint64_t>::max())).value(),
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(read_u64(json(-3)).error().text, "invalid value: integer `-3`, expected u64");
  EXPECT_EQ(read_u64(json::parse("18446744073709551616")).error().text,
            "invalid type: floating point `1.8446744073709552e19`, expected u64");
  EXPECT_EQ(read_u64(json::array()).error().text, "invalid type: sequence, expected u64");
}

TEST(JsonReader, ReadStringList) {
  EXPECT_EQ(read_string_list(json::array({"a", "b"})).value(), (std::vector<std::string>{"a", "b"}));
  // An empty array is a valid empty list, not an error.
  EXPECT_TRUE(read_string_list(json::array()).value().empty());
  // A lone string is not treated as a list of one.
  EXPECT_EQ(read_string_list(json("a")).error().text, "invalid type: string \"a\", expected a sequence");
  EXPECT_EQ(read_string_list(json::object()).error().text, "invalid type: map, expected a sequence");
  // One bad element fails the whole list, and the good "a" before it is not returned. The error
  // describes the element, not the list, and asks for "a string" rather than "a borrowed string".
  EXPECT_EQ(read_string_list(json::array({"a", 1})).error().text, "invalid type: integer `1`, expected a string");
  EXPECT_EQ(read_string_list(json::array({"a", nullptr})).error().text, "invalid type: null, expected a string");
}

// Separates three states of a member: absent, present but null, and present with some value. A
// required field reports the first as missing and hands the second to the reader, whose own error
// then comes through unchanged. An optional field turns both into an empty optional.
TEST(JsonReader, Fields) {
  const json settings = json::parse(R"({"pubkey": "abc", "notes": null, "count": 3})");
  EXPECT_EQ(read_field(settings, "pubkey", read_string).value(), "abc");
  EXPECT_EQ(read_field(settings, "count", read_u32).value(), 3u);
  // With the key absent there is no value to describe, so the text names the field instead of a
  // type.
  EXPECT_EQ(read_field(json::object(), "pubkey", read_string).error().text, "missing field `pubkey`");
  EXPECT_EQ(read_field(settings, "notes", read_string).error().text, "invalid type: null, expected a borrowed string");
  EXPECT_EQ(read_field(settings, "count", read_bool).error().text, "invalid type: integer `3`, expected a boolean");
  // Any callable returning a result works as the reader.
  const auto as_text = [](const json& v) { return read_string_expecting(v, "a string"); };
  EXPECT_EQ(read_field(settings, "count", as_text).error().text, "invalid type: integer `3`, expected a string");

  EXPECT_EQ(read_optional_field(settings, "pubkey", read_string).value(), std::optional<std::string>("abc"));
  EXPECT_EQ(read_optional_field(settings, "notes", read_string).value(), std::nullopt);
  EXPECT_EQ(read_optional_field(settings, "absent", read_string).value(), std::nullopt);
  // Optional means the member may be absent or null, not that it may have the wrong type: a number
  // where a string belongs is still an error.
  EXPECT_EQ(read_optional_field(settings, "count", read_string).error().text,
            "invalid type: integer `3`, expected a borrowed string");

  // Looking up a name in something that isn't an object yields a null pointer instead of throwing.
  // The key "0" does not act as an index into the array.
  EXPECT_EQ(find_field(json::array({1}), "0"), nullptr);
  EXPECT_EQ(find_field(json(5), "x"), nullptr);
  // Stops the test on a null pointer, since the next line dereferences it.
  ASSERT_NE(find_field(settings, "count"), nullptr);
  EXPECT_EQ(*find_field(settings, "count"), 3);
}

// The list of variants is worded by its length: none gives "there are no variants", one is named
// alone, two are joined with "or", and three are introduced by "one of".
TEST(JsonReader, FixedTexts) {
  EXPECT_EQ(missing_field_text("pubkey"), "missing field `pubkey`");
  EXPECT_EQ(duplicate_field_text("endpoints"), "duplicate field `endpoints`");
  EXPECT_EQ(invalid_value_text(json(-1), "u32"), "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(unknown_variant_text("loud", {"basicUi", "quiet", "passive"}),
            "unknown variant `loud`, expected one of `basicUi`, `quiet`, `passive`");
  EXPECT_EQ(unknown_variant_text("x", {"a", "b"}), "unknown variant `x`, expected `a` or `b`");
  EXPECT_EQ(unknown_variant_text("x", {"a"}), "unknown variant `x`, expected `a`");
  EXPECT_EQ(unknown_variant_text("x", {}), "unknown variant `x`, there are no variants");
}

struct strict_case {
  std::string_view text;
  std::string_view error;  // empty: parses, and equals what nlohmann::json::parse gives
};

TEST(JsonStrictParse, AcceptsWhatTheLibraryAcceptsAndRefusesRepeatedKeys) {
  const strict_case cases[] = {
      {R"({"version": "1.0.2", "platforms": {"windows-x86_64": {"url": "https://x/y", "signature": "s"}}})", ""},
      {R"([{"k": 1}, {"k": 2}, [], {}, null, true, -1, 2.5, "\u00e9\ud83d\ude00"])", ""},
      {R"({"k": {"k": {"k": 1}}})", ""},  // the same key at different levels is fine
      {"  \n 42 \t", ""},
      {R"("just a string")", ""},
      {R"({"a": 1, "a": 2})", "duplicate field `a`"},
      {R"({"a": 1, "b": {"c": [], "c": 2}})", "duplicate field `c`"},
      {R"([{"x": 1}, {"y": 1, "y": 1}])", "duplicate field `y`"},
      {R"({"a": {"b": 1}, "a": {"b": 1}})", "duplicate field `a`"},
      {R"({"\u0061": 1, "a": 2})", "duplicate field `a`"},  // equal after unescaping
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_json_strict(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(parsed.has_value()) << parsed.error().text;
      // The library's own parser supplies the expected value, so a row with an empty error must be
      // JSON that it accepts too.
      EXPECT_EQ(*parsed, json::parse(c.text));
    } else {
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error().text, c.error);
    }
  }
}

TEST(JsonStrictParse, SyntaxErrorsCarryThePositionWithoutTheLibraryTag) {
  const strict_case cases[] = {
      {"",
       "parse error at line 1, column 1: syntax error while parsing value - unexpected end of input; expected "
       "'[', '{', or a literal"},
      {R"({"a": 1,})",
       "parse error at line 1, column 9: syntax error while parsing object key - unexpected '}'; "
       "expected string literal"},
      {"1 2",
       "parse error at line 1, column 3: syntax error while parsing value - unexpected number literal; "
       "expected end of input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_json_strict(c.text);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().text, c.error);
  }
  for (const std::string_view bad : {"{\"a\": \"\xFF\"}", "// comment\n1", "[1, 2", "{'a': 1}", "NaN", "tru"}) {
    SCOPED_TRACE(bad);
    const auto parsed = parse_json_strict(bad);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().text.rfind("parse error at line ", 0), 0u) << parsed.error().text;
  }
}

TEST(JsonStrictParse, NestingLimit) {
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parse_json_strict(nested(128)).has_value());
  const auto too_deep = parse_json_strict(nested(129));
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_EQ(too_deep.error().text, "recursion limit exceeded");
  EXPECT_EQ(parse_json_strict("[1e400]").error().text, "number overflow parsing '1e400'");
  EXPECT_EQ(parse_json_strict("-1e400").error().text, "number overflow parsing '-1e400'");
  EXPECT_EQ(parse_json_strict("1e-400").value(), 0.0);
  const auto very_deep = parse_json_strict(std::string(1'000'000, '['));
  ASSERT_FALSE(very_deep.has_value());
  EXPECT_EQ(very_deep.error().text, "recursion limit exceeded");
  EXPECT_FALSE(parse_json_strict(std::string(64, '[') + "{\"a\":" + std::string(64, '[')).has_value());
}

}  // namespace
}  // namespace quillbox::base
