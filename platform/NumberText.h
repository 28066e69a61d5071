#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace farrowcast {

// Numbers as the system writes them (log lines, headers, stored dates): ASCII digits, a full stop before
// the fraction, no grouping, whatever locale the process has set. printf's "%f" and the streams follow
// LC_NUMERIC and would write "1,500000" under a comma-decimal locale.
class NumberText final {
 public:
  // The value with exactly `decimals` digits after the full stop, rounded as printf rounds; "nan" or
  // "inf" (with its sign) for values that are not finite.
  static std::string decimal(double value, int decimals);
  // The value in decimal, padded with leading zeros to at least `minDigits` digits (the sign not counted).
  static std::string integer(std::int64_t value, int minDigits = 1);
  // The bytes as lower-case hexadecimal digits, two a byte, no separators (a device token as stored).
  static std::string lowerHex(std::span<const std::uint8_t> bytes);
};

}  // namespace farrowcast
