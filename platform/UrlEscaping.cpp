/*
 * Escapes and trims addresses byte by byte: mayStandInUrl decides which bytes stay, existing %XX
 * escapes are kept, and each other byte becomes three characters.
 */
#include "platform/UrlEscaping.h"

#include <cstdint>

namespace farrowcast {

namespace {

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool mayStandInUrl(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
    return true;
  }
  static constexpr std::string_view kAllowed = "-._~:/?#[]@!$&'()*+,;=";
  return kAllowed.find(c) != std::string_view::npos;
}

bool isControlOrBlank(char c) {
  // Every byte from 0x00 to 0x20, space included; the bytes of multi-byte UTF-8 are all above it
  // and never trimmed.
  return static_cast<unsigned char>(c) <= 0x20;
}

}  // namespace

std::string_view UrlEscaping::trimEnds(std::string_view address) {
  while (!address.empty() && isControlOrBlank(address.front())) {
    address.remove_prefix(1);
  }
  while (!address.empty() && isControlOrBlank(address.back())) {
    address.remove_suffix(1);
  }
  return address;
}

std::string UrlEscaping::addPercentEscapes(std::string_view address) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(address.size());
  for (std::size_t i = 0; i < address.size(); ++i) {
    const char c = address[i];
    // A % counts as an escape only with two hex digits after it, so "%41" stays while "%4" and
    // "%G1" become "%254" and "%25G1".
    const bool existingEscape =
        c == '%' && i + 2 < address.size() && isHexDigit(address[i + 1]) && isHexDigit(address[i + 2]);
    if (mayStandInUrl(c) || existingEscape) {
      escaped.push_back(c);
      continue;
    }
    // For example a space becomes "%20" and the byte 0xC3 becomes "%C3".
    const auto byte = static_cast<std::uint8_t>(c);
    escaped.push_back('%');
    escaped.push_back(kHex[byte >> 4]);
    escaped.push_back(kHex[byte & 0x0F]);
  }
  return escaped;
}

}  // namespace farrowcast
