#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace farrowcast {
namespace {

struct Utf8Case {
  const char* name;
  std::string bytes;
  bool valid;
};

class Utf8Test : public testing::TestWithParam<Utf8Case> {};

// Well-formed text passes; every kind of ill-formed sequence is refused.
TEST_P(Utf8Test, TellsWellFormedFromIllFormed) {
  EXPECT_EQ(isValidUtf8(GetParam().bytes), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Sequences, Utf8Test,
                         testing::Values(Utf8Case{"Empty", "", true}, Utf8Case{"Ascii", "plain text", true},
                                         Utf8Case{"TwoThreeAndFourBytes",
                                                  "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA7", true},
                                         Utf8Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", true},
                                         Utf8Case{"LoneContinuationByte", "\x80", false},
                                         Utf8Case{"TruncatedSequence", "\xE2\x82", false},
                                         Utf8Case{"OverlongSlash", "\xC0\xAF", false},
                                         Utf8Case{"OverlongThreeByte", "\xE0\x80\xAF", false},
                                         Utf8Case{"Surrogate", "\xED\xA0\x80", false},
                                         Utf8Case{"PastU10FFFF", "\xF4\x90\x80\x80", false},
                                         Utf8Case{"Latin1Byte", "caf\xE9", false}),
                         [](const testing::TestParamInfo<Utf8Case>& row) { return row.param.name; });

}  // namespace
}  // namespace farrowcast
