/*
 * Decodes and checks UTF-8 through utf8SequenceAt, which both the validity check and the trimming
 * step through, and uses ICU's white space property to decide what trimming drops. Trimming runs
 * forward over whole spaces, then backward one sequence at a time through spaceEndsAt, stopping at
 * the first malformed or non-space sequence.
 */
#include "platform/Utf8.h"

#include <unicode/uchar.h>

namespace farrowcast {
namespace {

bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return byte >= low && byte <= high;
}

bool isUnicodeSpace(char32_t codePoint) {
  return u_isUWhiteSpace(static_cast<UChar32>(codePoint)) != 0;
}

// Where the code point that ends at `end` starts, when it is well-formed and white space.
bool spaceEndsAt(std::string_view text, std::size_t begin, std::size_t end, std::size_t& start) {
  // Steps back over at most three continuation bytes, never before begin, and the sequence found
  // there must end exactly at end. For "a" followed by C2 A0, at stops on C2, and the two-byte
  // U+00A0 is a space.
  std::size_t at = end - 1;
  while (at > begin && end - at < 4 && isContinuation(static_cast<unsigned char>(text[at])))
    --at;
  char32_t codePoint = 0;
  if (utf8SequenceAt(text, at, codePoint) != end - at || !isUnicodeSpace(codePoint))
    return false;
  start = at;
  return true;
}

}  // namespace

std::size_t utf8SequenceAt(std::string_view text, std::size_t at, char32_t& codePoint) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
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
  // The second byte's range is narrowed by the lead; later bytes need only be continuation bytes.
  if (at + length > text.size() || !isContinuation(byte(1), low, high))
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (i > 1 && !isContinuation(byte(i)))
      return 0;
    // E2 82 AC builds 0x2, then 0x82, then 0x20AC.
    codePoint = (codePoint << 6) | (byte(i) & 0x3Fu);
  }
  return length;
}

bool isValidUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t codePoint = 0;
    const std::size_t length = utf8SequenceAt(text, at, codePoint);
    if (length == 0)
      return false;
    at += length;
  }
  return true;
}

std::string_view trimmedOfUnicodeSpace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    char32_t codePoint = 0;
    const std::size_t length = utf8SequenceAt(text, begin, codePoint);
    if (length == 0 || !isUnicodeSpace(codePoint))
      break;
    begin += length;
  }
  std::size_t end = text.size();
  std::size_t start = end;
  // Stopping at begin keeps the two passes from overlapping; text that is all space gives an empty
  // view.
  while (end > begin && spaceEndsAt(text, begin, end, start))
    end = start;
  return text.substr(begin, end - begin);
}

}  // namespace farrowcast
