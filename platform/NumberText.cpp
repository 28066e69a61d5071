/*
 * Turns numbers into ASCII text through std::to_chars, which ignores the process locale:
 * fixed-point decimals, zero-padded integers and hexadecimal bytes.
 */
#include "platform/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace farrowcast {

std::string NumberText::decimal(double value, int decimals) {
  if (std::isnan(value))
    return "nan";
  if (std::isinf(value))
    return value < 0 ? "-inf" : "inf";
  // Room for the 309 integer digits of the largest double, the sign, the point and the fraction.
  std::string text(330 + static_cast<std::size_t>(std::max(decimals, 0)), '\0');
  // The precision argument makes to_chars round to exactly that many fraction digits, so
  // decimal(1.5, 2) is "1.50"; a negative count is taken as zero.
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed,
                                    std::max(decimals, 0));
  text.resize(static_cast<std::size_t>(result.ptr - text.data()));
  return text;
}

std::string NumberText::integer(std::int64_t value, int minDigits) {
  char digits[24];
  // The magnitude as unsigned, so that the smallest value has one too.
  const std::uint64_t magnitude =
      value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // The 24-byte buffer holds the at most 20 digits of any 64-bit magnitude, so to_chars never runs
  // out of room.
  const auto result = std::to_chars(digits, digits + sizeof digits, magnitude);
  const auto length = static_cast<int>(result.ptr - digits);
  std::string text;
  if (value < 0)
    text.push_back('-');
  // Zeros go after the sign: integer(-7, 3) is "-007"; a minDigits at or below the digit count
  // adds none.
  if (minDigits > length)
    text.append(static_cast<std::size_t>(minDigits - length), '0');
  text.append(digits, result.ptr);
  return text;
}

std::string NumberText::lowerHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    // High nibble first: the byte 0xA5 gives "a5".
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

}  // namespace farrowcast
