/*
 * Checks that NumberText writes decimals, padded integers and hex bytes in one fixed form whatever
 * the C locale is. The same decimal and integer tables run once under the classic locale and once
 * under a comma-decimal locale. Any dependence on the locale therefore shows up as a row that
 * differs.
 */
#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/support/CommaDecimalLocale.h"

namespace farrowcast {
namespace {

struct DecimalRow {
  const char* name;
  double value;
  int decimals;
  const char* expected;
};

struct IntegerRow {
  const char* name;
  std::int64_t value;
  int minDigits;
  const char* expected;
};

// In the second row, 32767/65535 is about 0.4999924, so the value rounds at six places to
// 1.499992.
const DecimalRow kDecimals[] = {
    {"six_decimals_with_a_full_stop", 1.5, 6, "1.500000"},
    {"retry_pause_rounded_to_six", 1.0 + 32767.0 / 65535.0, 6, "1.499992"},
    {"negative_fraction", -0.25, 2, "-0.25"},
    {"no_grouping_of_large_values", 1234567.0, 1, "1234567.0"},
    {"no_decimals_no_point", 2.0, 0, "2"},
    {"not_a_number", std::nan(""), 6, "nan"},
    {"negative_infinity", -std::numeric_limits<double>::infinity(), 6, "-inf"},
};

// minDigits pads with zeros after the sign, turning -7 into -007, and never shortens a number. The
// last row uses the one int64 whose magnitude exceeds the largest positive int64.
const IntegerRow kIntegers[] = {
    {"zero", 0, 1, "0"},
    {"padded_to_width", 7, 3, "007"},
    {"sign_outside_the_padding", -7, 3, "-007"},
    {"wider_than_the_padding", 2026, 2, "2026"},
    {"no_grouping", 1234567, 1, "1234567"},
    {"smallest_value", std::numeric_limits<std::int64_t>::min(), 1, "-9223372036854775808"},
};

void expectEveryRow() {
  for (const DecimalRow& row : kDecimals)
    EXPECT_EQ(NumberText::decimal(row.value, row.decimals), row.expected) << row.name;
  for (const IntegerRow& row : kIntegers)
    EXPECT_EQ(NumberText::integer(row.value, row.minDigits), row.expected) << row.name;
}

TEST(NumberTextTest, WritesTheSameTextUnderTheClassicLocale) {
  expectEveryRow();
}

// Under a locale whose decimal separator is a comma (printf writes "1,500000" there) the text is the same.
TEST(NumberTextTest, WritesTheSameTextUnderACommaDecimalLocale) {
  test::CommaDecimalLocale locale;
  // An empty error means the comma locale was installed. Without it, the rows would only repeat
  // the classic-locale test.
  ASSERT_EQ(locale.error(), "");
  expectEveryRow();
}

struct HexRow {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char* expected;
};

TEST(NumberTextTest, WritesBytesAsLowerCaseHexPairs) {
  const HexRow rows[] = {
      {"nothing_gives_empty_text", {}, ""},
      {"small_bytes_keep_their_leading_zero", {0x00, 0x01, 0x0A}, "00010a"},
      {"high_bytes_in_lower_case", {0xAB, 0xCD, 0xEF, 0xFF}, "abcdefff"},
      {"no_separators_between_pairs", {0x12, 0x34, 0x56, 0x78, 0x90}, "1234567890"},
  };
  for (const HexRow& row : rows)
    EXPECT_EQ(NumberText::lowerHex(row.bytes), row.expected) << row.name;
}

}  // namespace
}  // namespace farrowcast
