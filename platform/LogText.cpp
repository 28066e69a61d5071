/*
 * Rewrites outside text for a log line one character at a time. ASCII passes through except
 * backslash and controls, valid UTF-8 passes unless it decodes to a terminal control, and stray
 * bytes become \xHH. Each piece is appended whole, so the byte limit never splits an escape or a
 * character.
 */
#include "platform/LogText.h"

#include <cstdint>

#include "platform/NumberText.h"
#include "platform/Utf8.h"

namespace farrowcast {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

std::string byteEscape(unsigned char byte) {
  return {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
}

// Four hex digits are enough because every code point escaped here is below U+10000.
std::string codePointEscape(char32_t codePoint) {
  return {'\\',
          'u',
          kHex[(codePoint >> 12) & 0xF],
          kHex[(codePoint >> 8) & 0xF],
          kHex[(codePoint >> 4) & 0xF],
          kHex[codePoint & 0xF]};
}

}  // namespace

bool LogText::isTerminalControl(char32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == 0x2028 ||
         codePoint == 0x2029 || (codePoint >= 0x202A && codePoint <= 0x202E) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069);
}

std::string LogText::escaped(std::string_view text, std::size_t maxBytes) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    std::string piece;
    if (lead < 0x80) {
      switch (lead) {
        case '\\':
          piece = "\\\\";
          break;
        case '\n':
          piece = "\\n";
          break;
        case '\r':
          piece = "\\r";
          break;
        case '\t':
          piece = "\\t";
          break;
        default:
          piece = isTerminalControl(lead) ? byteEscape(lead) : std::string(1, static_cast<char>(lead));
      }
    } else {
      char32_t codePoint = 0;
      length = utf8SequenceAt(text, at, codePoint);
      // A lead byte that starts no valid sequence is escaped alone and scanning resumes at the
      // next byte, so the valid text after it survives.
      if (length == 0) {
        length = 1;
        piece = byteEscape(lead);
      } else if (isTerminalControl(codePoint)) {
        piece = codePointEscape(codePoint);
      } else {
        piece = std::string(text.substr(at, length));
      }
    }
    if (out.size() + piece.size() > maxBytes)
      break;
    out += piece;
    at += length;
  }
  // After an early stop the note gives the input's full size: 5000 bytes cut at 1024 end with "
  // [cut; 5000 bytes in all]", and the note itself can take the line past maxBytes.
  if (at < text.size())
    out += " [cut; " + NumberText::integer(static_cast<std::int64_t>(text.size())) + " bytes in all]";
  return out;
}

}  // namespace farrowcast
