#pragma once

#include <string>
#include <string_view>

namespace farrowcast {

// Makes an address fit to stand in a URL: characters a URL may hold stay (letters, digits, "-._~",
// the delimiters ":/?#[]@!$&'()*+,;=", and "%" when it starts an existing %XX escape); every other byte of
// the UTF-8 text becomes %XX (upper-case hex). Escaping an escaped address changes nothing.
class UrlEscaping final {
 public:
  UrlEscaping() = delete;

  static std::string addPercentEscapes(std::string_view address);
  // The address without the control characters and blanks (bytes up to U+0020) at its ends, as a
  // browser's URL parser drops them: a feed written with indentation leaves a line end and blanks after
  // its addresses. Characters inside stay.
  static std::string_view trimEnds(std::string_view address);
};

}  // namespace farrowcast
