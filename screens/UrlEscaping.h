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
};

}  // namespace farrowcast
