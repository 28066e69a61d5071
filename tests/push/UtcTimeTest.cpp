/*
 * Tests parsing and formatting of UTC timestamps in the seconds and milliseconds forms against a
 * table of texts. Each valid text must parse to the expected milliseconds since 1970 and format
 * back to the identical text. Invalid texts must not parse.
 */
#include "push/UtcTime.h"

#include <gtest/gtest.h>

#include <string>

namespace farrowcast {
namespace {

using namespace std::chrono_literals;

struct TimeText {
  std::string name;
  std::string text;
  UtcTimeForm form;
  std::optional<long long> millisecondsSince1970;
};

class UtcTimeTest : public ::testing::TestWithParam<TimeText> {};

// Each form reads exactly its own text and refuses impossible dates and times.
TEST_P(UtcTimeTest, ReadsExactlyItsForm) {
  // The form is strict: a milliseconds text given in the seconds form fails, and the reverse fails
  // too.
  const auto time = parseUtcTime(GetParam().text, GetParam().form);
  ASSERT_EQ(time.has_value(), GetParam().millisecondsSince1970.has_value());
  if (!time)
    return;
  // count() is compared with milliseconds, for example 0 for the epoch and 1718452800123 for
  // "2024-06-15T12:00:00.123Z".
  EXPECT_EQ(time->time_since_epoch().count(), *GetParam().millisecondsSince1970);
  // Formatting back to the same text shows that parsing accepts only the canonical spelling.
  EXPECT_EQ(formatUtcTime(*time, GetParam().form), GetParam().text);
}

constexpr auto kSeconds = UtcTimeForm::kSeconds;
constexpr auto kMilliseconds = UtcTimeForm::kMilliseconds;

INSTANTIATE_TEST_SUITE_P(
    Texts, UtcTimeTest,
    ::testing::Values(
        TimeText{"Seconds", "2024-06-15T12:00:00Z", kSeconds, 1718452800000},
        TimeText{"Milliseconds", "2024-06-15T12:00:00.123Z", kMilliseconds, 1718452800123},
        TimeText{"LeapDay", "2024-02-29T23:59:59.999Z", kMilliseconds, 1709251199999},
        TimeText{"Epoch", "1970-01-01T00:00:00Z", kSeconds, 0},
        TimeText{"MillisecondsInSecondsForm", "2024-06-15T12:00:00.123Z", kSeconds, std::nullopt},
        TimeText{"SecondsInMillisecondsForm", "2024-06-15T12:00:00Z", kMilliseconds, std::nullopt},
        TimeText{"NotALeapYear", "2023-02-29T00:00:00Z", kSeconds, std::nullopt},
        TimeText{"HourTwentyFour", "2024-06-15T24:00:00Z", kSeconds, std::nullopt},
        TimeText{"MonthThirteen", "2024-13-01T00:00:00Z", kSeconds, std::nullopt},
        TimeText{"NoZone", "2024-06-15T12:00:00+00", kSeconds, std::nullopt},
        TimeText{"SignInDigits", "2024-06-15T12:-1:00Z", kSeconds, std::nullopt},
        TimeText{"Empty", "", kSeconds, std::nullopt}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace farrowcast
