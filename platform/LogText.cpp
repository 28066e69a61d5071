#include "platform/LogText.h"

#include <cstdint>

#include "platform/NumberText.h"

namespace farrowcast {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence at `at` and its code point; length 0 when it is not one.
std::size_t sequenceAt(std::string_view text, std::size_t at, std::uint32_t& codePoint) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0Fu;
    low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
    high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07u;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (at + length > text.size() || !isContinuation(byte(1), low, high))
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (i > 1 && !isContinuation(byte(i)))
      return 0;
    codePoint = (codePoint << 6) | (byte(i) & 0x3Fu);
  }
  return length;
}

std::string byteEscape(unsigned char byte) {
  return {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
}

std::string codePointEscape(std::uint32_t codePoint) {
  return {'\\',
          'u',
          kHex[(codePoint >> 12) & 0xF],
          kHex[(codePoint >> 8) & 0xF],
          kHex[(codePoint >> 4) & 0xF],
          kHex[codePoint & 0xF]};
}

}  // namespace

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
          piece = lead < 0x20 || lead == 0x7F ? byteEscape(lead) : std::string(1, static_cast<char>(lead));
      }
    } else {
      std::uint32_t codePoint = 0;
      length = sequenceAt(text, at, codePoint);
      if (length == 0) {
        length = 1;
        piece = byteEscape(lead);
      } else if (codePoint <= 0x9F || codePoint == 0x2028 || codePoint == 0x2029) {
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
  if (at < text.size())
    out += " [cut; " + NumberText::integer(static_cast<std::int64_t>(text.size())) + " bytes in all]";
  return out;
}

}  // namespace farrowcast
