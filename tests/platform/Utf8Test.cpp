/*
 * Checks two helpers: isValidUtf8, which accepts only well-formed UTF-8, and
 * trimmedOfUnicodeSpace, which removes white space at both ends. Each row is written as raw bytes
 * so that ill-formed input can be expressed. The row name becomes the gtest test name.
 */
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

// F4 8F BF BF encodes U+10FFFF, the last code point, and one step further gives U+110000, which is
// refused. C0 AF and E0 80 AF spend extra bytes on values a shorter form holds, and ED A0 80
// encodes a UTF-16 surrogate.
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

struct TrimCase {
  const char* name;
  std::string bytes;
  std::string trimmed;
};

class Utf8TrimTest : public testing::TestWithParam<TrimCase> {};

// Unicode's white space goes at both ends; inner space and anything that is not well-formed stays.
TEST_P(Utf8TrimTest, TrimsUnicodeSpaceAtTheEnds) {
  EXPECT_EQ(trimmedOfUnicodeSpace(GetParam().bytes), GetParam().trimmed);
}

// Only code points with the Unicode White_Space property are removed, so the zero width space
// U+200B stays. Trimming stops at the first ill-formed byte at each end. This keeps a cut sequence
// such as a lone C3, and keeps C0 A0, an overlong form that would otherwise read as a space. The
// last row checks that a space after a four-byte sequence is still found.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8TrimTest,
    testing::Values(TrimCase{"empty_stays_empty", "", ""},
                    TrimCase{"only_space_gives_empty", " \t\r\n\v\f ", ""},
                    TrimCase{"inner_space_stays", "\n a  b\n\t", "a  b"},
                    TrimCase{"next_line_and_no_break_space_go",
                             "\xC2\x85\xC2\xA0"
                             "x"
                             "\xC2\xA0",
                             "x"},
                    TrimCase{"ogham_en_and_ideographic_spaces_go", "\xE1\x9A\x80\xE2\x80\x82x\xE3\x80\x80",
                             "x"},
                    TrimCase{"line_and_paragraph_separators_go", "\xE2\x80\xA8x\xE2\x80\xA9", "x"},
                    TrimCase{"zero_width_space_is_not_white_space", "\xE2\x80\x8Bx\xE2\x80\x8B",
                             "\xE2\x80\x8Bx\xE2\x80\x8B"},
                    TrimCase{"broken_sequence_at_the_end_stays", "Title \xC3", "Title \xC3"},
                    TrimCase{"broken_sequence_at_the_start_stays", "\x80 Title", "\x80 Title"},
                    TrimCase{"overlong_space_is_not_space", "\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0"},
                    TrimCase{"space_after_a_four_byte_letter_goes", "\xF0\x9F\x8E\xA7 ", "\xF0\x9F\x8E\xA7"}),
    [](const testing::TestParamInfo<TrimCase>& row) { return row.param.name; });

}  // namespace
}  // namespace farrowcast
