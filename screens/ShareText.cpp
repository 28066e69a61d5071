#include "screens/ShareText.h"

#include <cstdint>

namespace farrowcast {

namespace {

// White space and line ends as Unicode counts them (Zs, tab, the line and paragraph ends).
bool isSpaceOrLineEnd(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point starting at text[at] and its length in bytes; malformed bytes count as one non-space unit.
std::pair<char32_t, std::size_t> decodeAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
  if (length == 0 || at + length > text.size()) {
    return {0xFFFD, 1};
  }
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      return {0xFFFD, 1};
    }
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  return {c, length};
}

// Where the last code point before end starts.
std::size_t previousStart(std::string_view text, std::size_t end) {
  std::size_t at = end - 1;
  while (at > 0 && end - at < 4 && (static_cast<std::uint8_t>(text[at]) & 0xC0) == 0x80) {
    --at;
  }
  return decodeAt(text, at).second == end - at ? at : end - 1;
}

}  // namespace

std::string_view ShareText::trimmed(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto [c, length] = decodeAt(text, begin);
    if (!isSpaceOrLineEnd(c)) {
      break;
    }
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = previousStart(text, end);
    if (!isSpaceOrLineEnd(decodeAt(text, start).first)) {
      break;
    }
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string ShareText::compose(std::string_view title, std::string_view showSiteAddress) {
  constexpr std::string_view kBefore = "Listening to Farrowcast ";
  constexpr std::string_view kAfter = ", ";
  const std::string_view bare = trimmed(title);
  std::string text;
  text.reserve(kBefore.size() + bare.size() + kAfter.size() + showSiteAddress.size());
  text.append(kBefore).append(bare).append(kAfter).append(showSiteAddress);
  return text;
}

}  // namespace farrowcast
