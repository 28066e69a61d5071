/*
 * Checks DateConverter, which turns an RSS pubDate into a display text such as "Tue, Dec 02, 2014
 * 10:00 AM", or gives no value when the text does not read. It uses the locale named by LC_ALL,
 * LC_TIME or LANG unless the converter was given its own locale, and the zone in TZ. The fixture
 * saves those four variables in SetUp and restores them in TearDown, so each test may set them
 * freely. A table of rows drives the parameterised test. Three further tests follow environment
 * changes between calls, a given locale, and an unset TZ.
 */
#include "feed/DateConverter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

namespace farrowcast {
namespace {

// The order here gives the slot in saved_ for each variable.
constexpr const char* kTimeVariables[] = {"LC_ALL", "LC_TIME", "LANG", "TZ"};

// Sets the locale and zone variables per test and puts the process's own values back afterwards.
class DateConverterTest : public testing::Test {
 protected:
  // Saves only variables that are set. An unset one leaves its slot empty, so TearDown unsets it
  // again.
  void SetUp() override {
    for (size_t i = 0; i < std::size(kTimeVariables); ++i) {
      if (const char* value = std::getenv(kTimeVariables[i])) {
        saved_[i] = value;
      }
    }
  }

  // Runs for every variable, so one a test set but the process lacked is removed rather than left
  // behind.
  void TearDown() override {
    for (size_t i = 0; i < std::size(kTimeVariables); ++i) {
      setVariable(kTimeVariables[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
  }

  // nullptr unsets the variable.
  static void setVariable(const char* name, const char* value) {
    // The overwrite flag of 1 replaces any value already set.
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }

  // Sets all four at once, so each row starts from a known state whatever earlier tests left
  // behind.
  static void setEnvironment(const char* lcAll, const char* lcTime, const char* lang, const char* tz) {
    setVariable("LC_ALL", lcAll);
    setVariable("LC_TIME", lcTime);
    setVariable("LANG", lang);
    setVariable("TZ", tz);
  }

  // Built without a locale, so it follows the environment as it stands at each call, as
  // FollowsEnvironmentChangesBetweenCalls shows.
  DateConverter converter_;

 private:
  // One slot per name in kTimeVariables; empty when that variable was unset at SetUp.
  std::array<std::optional<std::string>, std::size(kTimeVariables)> saved_;
};

constexpr const char* kUs = "en_US.UTF-8";
constexpr const char* kNewYork = "America/New_York";
// Ends in a line break, as the reader collects it. 10:00 at -0500 is 15:00 UTC, which is 10:00 in
// New York in December.
constexpr const char* kDecember = "Tue, 02 Dec 2014 10:00:00 -0500\n";
constexpr const char* kDecemberInNewYork = "Tue, Dec 02, 2014 10:00 AM";
// 14:00 UTC is 10:00 in New York only under its summer offset of -0400.
constexpr const char* kMay = "Fri, 02 May 2014 14:00:00 +0000\n";
constexpr const char* kMayInNewYork = "Fri, May 02, 2014 10:00 AM";

struct ConversionCase {
  const char* name;
  const char* lcAll;
  const char* lcTime;
  const char* lang;
  const char* tz;
  const char* pubDate;
  // std::nullopt means the row expects the text to be refused.
  std::optional<std::string> shown;
};

// Prints just the name, so a failing row is reported by its name rather than its fields.
void PrintTo(const ConversionCase& row, std::ostream* out) {
  *out << row.name;
}

class DateConverterConversionTest : public DateConverterTest,
                                    public testing::WithParamInterface<ConversionCase> {};

// A pubDate converts to the shown text, or to none, in the row's locale and zone.
TEST_P(DateConverterConversionTest, ConvertsOrRefuses) {
  const ConversionCase& row = GetParam();
  setEnvironment(row.lcAll, row.lcTime, row.lang, row.tz);
  EXPECT_EQ(converter_.convert(row.pubDate), row.shown);
}

// Worked rows: 10:00 -0500 is 15:00 UTC, so Berlin shows 4:00 PM in December. 02:00 UTC on 1
// January becomes 9:00 PM on 31 December in New York, weekday and date included. The POSIX rule
// XYZ5 is five hours behind UTC with no summer time, so December reads as in New York. The locale
// rows show that LC_ALL outranks LC_TIME, which outranks LANG, and that C, POSIX and no variable
// at all read English.
const ConversionCase kConversionCases[] = {
    // What the list shows.
    {"ZoneFiveHoursBehindKeepsClockTime", nullptr, nullptr, kUs, kNewYork, kDecember, kDecemberInNewYork},
    {"UtcShiftsToAfternoonWithPlainSpaceBeforeMarker", nullptr, nullptr, kUs, "UTC", kDecember,
     "Tue, Dec 02, 2014 3:00 PM"},
    {"TwoDigitDayKeptWhole", nullptr, nullptr, kUs, kNewYork, "Mon, 29 Dec 2014 10:00:00 -0500\n",
     "Mon, Dec 29, 2014 10:00 AM"},
    {"NoonIsTwelveNotZero", nullptr, nullptr, kUs, "UTC", "Tue, 02 Dec 2014 12:30:00 +0000\n",
     "Tue, Dec 02, 2014 12:30 PM"},
    {"DayMonthYearAndWeekdayTakenInLocalZone", nullptr, nullptr, kUs, kNewYork,
     "Thu, 01 Jan 2015 02:00:00 +0000\n", "Wed, Dec 31, 2014 9:00 PM"},
    {"SummerTimeOfTheZoneApplied", nullptr, nullptr, kUs, kNewYork, kMay, kMayInNewYork},
    {"OneDigitDayAcceptedAndShownWithTwo", nullptr, nullptr, kUs, kNewYork,
     "Fri, 2 May 2014 10:00:00 -0400\n", "Fri, May 02, 2014 10:00 AM"},
    {"GermanNamesReadAndShownInGerman", nullptr, nullptr, "de_DE.UTF-8", "Europe/Berlin",
     "Di., 02 Dez. 2014 10:00:00 -0500\n", "Di., Dez. 02, 2014 4:00 PM"},

    // White space after the date, as the reader collects it.
    {"IndentationAfterLineBreak", nullptr, nullptr, kUs, kNewYork, "Tue, 02 Dec 2014 10:00:00 -0500\n\t\t  ",
     kDecemberInNewYork},
    {"CarriageReturnLineBreak", nullptr, nullptr, kUs, kNewYork, "Tue, 02 Dec 2014 10:00:00 -0500\r\n    ",
     kDecemberInNewYork},
    {"NoWhiteSpaceAfterZone", nullptr, nullptr, kUs, kNewYork, "Tue, 02 Dec 2014 10:00:00 -0500",
     kDecemberInNewYork},

    // Texts that must not convert.
    {"NumericDashedDate", nullptr, nullptr, kUs, kNewYork, "2014-12-02 10:00:00\n", std::nullopt},
    {"EnglishNamesUnderGermanLocale", nullptr, nullptr, "de_DE.UTF-8", kNewYork, kDecember, std::nullopt},
    {"JunkAfterLineBreak", nullptr, nullptr, kUs, kNewYork, "Tue, 02 Dec 2014 10:00:00 -0500\nextra",
     std::nullopt},
    {"JunkGluedToZone", nullptr, nullptr, kUs, kNewYork, "Tue, 02 Dec 2014 10:00:00 -0500x", std::nullopt},
    {"EmptyText", nullptr, nullptr, kUs, kNewYork, "", std::nullopt},
    {"WhiteSpaceOnly", nullptr, nullptr, kUs, kNewYork, "\n\t\t", std::nullopt},
    {"SecondsMissing", nullptr, nullptr, kUs, kNewYork, "Tue, 02 Dec 2014 10:00 -0500\n", std::nullopt},
    {"DayOutOfMonth", nullptr, nullptr, kUs, kNewYork, "Tue, 32 Dec 2014 10:00:00 -0500\n", std::nullopt},
    {"DayAndMonthRunTogether", nullptr, nullptr, kUs, kNewYork, "Fri, 2May 2014 10:00:00 -0400\n",
     std::nullopt},

    // Which variable names the locale: LC_ALL, then LC_TIME, then LANG; empty counts as unset.
    {"LcAllOverridesEnglishTimeAndLang", "de_DE.UTF-8", kUs, kUs, kNewYork, kDecember, std::nullopt},
    {"LcTimeOverridesLang", nullptr, "de_DE.UTF-8", kUs, kNewYork, kDecember, std::nullopt},
    {"LcTimeHonouredOverGermanLang", nullptr, kUs, "de_DE.UTF-8", kNewYork, kDecember, kDecemberInNewYork},
    {"EmptyLcAllIgnored", "", kUs, "de_DE.UTF-8", kNewYork, kDecember, kDecemberInNewYork},
    {"CLocaleReadsEnglish", nullptr, "C", "de_DE.UTF-8", kNewYork, kDecember, kDecemberInNewYork},
    {"PosixLocaleReadsEnglish", "POSIX", nullptr, nullptr, kNewYork, kDecember, kDecemberInNewYork},
    {"NoLocaleVariableReadsEnglish", nullptr, nullptr, nullptr, kNewYork, kDecember, kDecemberInNewYork},

    // The forms TZ takes.
    {"TzWithLeadingColon", nullptr, nullptr, kUs, ":America/New_York", kMay, kMayInNewYork},
    {"TzAsZoneFilePathKeepsSummerTime", nullptr, nullptr, kUs, "/usr/share/zoneinfo/America/New_York", kMay,
     kMayInNewYork},
    {"TzAsPosixRule", nullptr, nullptr, kUs, "XYZ5", kDecember, kDecemberInNewYork},
    {"EmptyTzMeansUtc", nullptr, nullptr, kUs, "", kDecember, "Tue, Dec 02, 2014 3:00 PM"},
};

// Names each instance after its row.
INSTANTIATE_TEST_SUITE_P(Dates, DateConverterConversionTest, testing::ValuesIn(kConversionCases),
                         [](const testing::TestParamInfo<ConversionCase>& row) { return row.param.name; });

// A change of zone or locale between two conversions is seen by the next one, with the same converter.
TEST_F(DateConverterTest, FollowsEnvironmentChangesBetweenCalls) {
  setEnvironment(nullptr, nullptr, kUs, kNewYork);
  EXPECT_EQ(converter_.convert(kDecember), kDecemberInNewYork);

  // The same converter now shows 10:00 -0500 as 3:00 PM under UTC.
  setVariable("TZ", "UTC");
  EXPECT_EQ(converter_.convert(kDecember), "Tue, Dec 02, 2014 3:00 PM");

  // German LC_TIME outranks the English LANG, so English names are refused and German ones read.
  // TZ is still UTC, so the time shows as 3:00 PM.
  setVariable("LC_TIME", "de_DE.UTF-8");
  EXPECT_EQ(converter_.convert(kDecember), std::nullopt);
  EXPECT_EQ(converter_.convert("Di., 02 Dez. 2014 10:00:00 -0500\n"), "Di., Dez. 02, 2014 3:00 PM");

  // With LC_TIME unset, LANG (en_US) names the locale again.
  setVariable("LC_TIME", nullptr);
  setVariable("TZ", kNewYork);
  EXPECT_EQ(converter_.convert(kDecember), kDecemberInNewYork);
}

// A converter given a locale reads in it whatever the environment names; September is "Sept" in British
// English, so an English feed's September dates show no date there.
TEST_F(DateConverterTest, GivenLocaleWinsOverEnvironment) {
  // The environment names German and UTC. The two converters given a locale read English anyway,
  // while converter_ follows the environment and refuses.
  setEnvironment("de_DE.UTF-8", nullptr, nullptr, "UTC");
  DateConverter american("en_US");
  DateConverter british("en_GB.UTF-8");
  EXPECT_EQ(american.convert(kDecember), "Tue, Dec 02, 2014 3:00 PM");
  // The British locale writes the day-half marker in lower case.
  EXPECT_EQ(british.convert(kDecember), "Tue, Dec 02, 2014 3:00 pm");
  EXPECT_EQ(american.convert("Tue, 02 Sep 2014 10:00:00 -0500\n"), "Tue, Sep 02, 2014 3:00 PM");
  EXPECT_EQ(british.convert("Tue, 02 Sep 2014 10:00:00 -0500\n"), std::nullopt);
  EXPECT_EQ(converter_.convert(kDecember), std::nullopt);

  // The locale given to the converter still wins, so de_DE refuses English under an American
  // environment. The zone comes from TZ even for a given locale: american now shows New York time.
  setEnvironment(kUs, nullptr, nullptr, kNewYork);
  EXPECT_EQ(DateConverter("de_DE").convert(kDecember), std::nullopt);
  EXPECT_EQ(american.convert(kDecember), kDecemberInNewYork);
}

// Without TZ the system's zone is used, and a refused text does not spoil the next conversion.
TEST_F(DateConverterTest, SystemZoneWhenTzUnset) {
  // With TZ unset the system zone applies, and its offset is not known here, so only the date part
  // of the text is checked.
  setEnvironment(nullptr, nullptr, kUs, nullptr);
  // Refused first, so the next conversion shows that a failure leaves no state behind.
  EXPECT_EQ(converter_.convert("not a date\n"), std::nullopt);
  const std::optional<std::string> shown = converter_.convert(kDecember);
  ASSERT_TRUE(shown.has_value());
  EXPECT_TRUE(shown->starts_with("Tue, Dec 02, 2014 ")) << *shown;
}

}  // namespace
}  // namespace farrowcast
