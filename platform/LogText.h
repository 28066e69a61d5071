#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace farrowcast {

// Outside text (a reply's message, a header value) made safe to put in a log line: it cannot start a new
// line, move the cursor or colour a terminal, and a long text is cut so that one line stays readable.
class LogText final {
 public:
  static constexpr std::size_t kMaxBytes = 1024;

  // Backslash, C0 and C1 controls, DEL, the Unicode line and paragraph separators and the bidirectional
  // embeddings, overrides and isolates become escapes (\n, \r, \t, \\, \x1B, \u0085, \u2028, \u202E); bytes
  // that are not UTF-8 become \xFF escapes. Past maxBytes of the escaped text the rest is dropped, at a
  // character boundary, and a note of the text's whole size follows.
  static std::string escaped(std::string_view text, std::size_t maxBytes = kMaxBytes);

  // Whether a terminal would act on the character or show its line broken or reordered: the C0 and C1
  // controls, DEL, the line and paragraph separators, and the bidirectional embeddings, overrides and
  // isolates. Every one of them past ASCII is U+0080 to U+009F or U+2028 to U+2069, so its UTF-8 starts with
  // 0xC2 or 0xE2.
  static bool isTerminalControl(char32_t codePoint);
};

}  // namespace farrowcast
