/*
 * Checks LogText::escaped, which turns arbitrary bytes into one printable log line and can cut the
 * result at a byte limit. The parameterised rows fix each kind of escape, and the plain tests fix
 * where the cut falls and the suffix it adds.
 */
#include "platform/LogText.h"

#include <gtest/gtest.h>

#include <string>

namespace farrowcast {
namespace {

struct EscapeRow {
  const char* name;
  std::string text;
  std::string expected;
};

class LogTextEscapeTest : public ::testing::TestWithParam<EscapeRow> {};

TEST_P(LogTextEscapeTest, Escapes) {
  EXPECT_EQ(LogText::escaped(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LogTextEscapeTest,
    ::testing::Values(
        EscapeRow{"plain_text_unchanged", "object not found for update", "object not found for update"},
        EscapeRow{"utf8_letters_kept", "Caf\u00e9 \u65e5\u672c", "Caf\u00e9 \u65e5\u672c"},
        EscapeRow{"line_break_cannot_forge_a_line", "x\nError: forged\r\tz", "x\\nError: forged\\r\\tz"},
        EscapeRow{"terminal_colour_escaped", "\x1b[31mred\x1b[0m", "\\x1B[31mred\\x1B[0m"},
        EscapeRow{"nul_and_delete_escaped", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
        EscapeRow{"backslash_doubled_so_escapes_stay_unambiguous", "a\\nb", "a\\\\nb"},
        EscapeRow{"c1_control_sequence_introducer_escaped",
                  "\xc2\x9b"
                  "31m",
                  "\\u009B31m"},
        EscapeRow{"unicode_line_separator_escaped", "a\u2028b\u2029", "a\\u2028b\\u2029"},
        EscapeRow{"bidi_override_cannot_reorder_the_line", "a\u202Egpj.exe\u202C\u2066b\u2069",
                  "a\\u202Egpj.exe\\u202C\\u2066b\\u2069"},
        EscapeRow{"right_to_left_letters_kept", "\u05E9\u05DC\u05D5\u05DD \u200F",
                  "\u05E9\u05DC\u05D5\u05DD \u200F"},
        EscapeRow{"stray_byte_escaped", "a\xff", "a\\xFF"},
        EscapeRow{"overlong_form_escaped", "\xc0\xaf", "\\xC0\\xAF"},
        EscapeRow{"cut_sequence_escaped", "\xe2\x82", "\\xE2\\x82"},
        EscapeRow{"surrogate_escaped", "\xed\xa0\x80", "\\xED\\xA0\\x80"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(LogTextTest, LongTextIsCutWithItsWholeSize) {
  EXPECT_EQ(LogText::escaped(std::string(2000, 'a'), 1024),
            std::string(1024, 'a') + " [cut; 2000 bytes in all]");
}

// The limit counts escaped output: 1022 letters plus the two-character \n make exactly 1024, so
// nothing is cut.
TEST(LogTextTest, TextAtTheLimitIsNotCut) {
  EXPECT_EQ(LogText::escaped(std::string(1022, 'a') + "\n", 1024), std::string(1022, 'a') + "\\n");
}

// A cut never splits a character or an escape.
TEST(LogTextTest, CutKeepsCharactersAndEscapesWhole) {
  std::string accents;
  for (int i = 0; i < 600; ++i)
    accents += "\u00e9";
  std::string kept;
  for (int i = 0; i < 511; ++i)
    kept += "\u00e9";
  // Each é is two bytes, so 600 of them make 1200. With a limit of 1023, the 512th é would end at
  // byte 1024, so 511 are kept (1022 bytes).
  EXPECT_EQ(LogText::escaped(accents, 1023), kept + " [cut; 1200 bytes in all]");
  // Here the escaped line feed would end at byte 1025, past the 1024 limit. The whole escape is
  // dropped rather than half of it written.
  EXPECT_EQ(LogText::escaped(std::string(1023, 'a') + "\n", 1024),
            std::string(1023, 'a') + " [cut; 1024 bytes in all]");
}

}  // namespace
}  // namespace farrowcast
