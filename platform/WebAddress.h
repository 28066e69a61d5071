#pragma once

#include <string_view>

namespace farrowcast {

// Which addresses the app's web views load: http or https, with a host. The views ask their URL class for
// the scheme and host; tools without one read them from the text with the same rule.
class WebAddress final {
 public:
  WebAddress() = delete;

  // "http" or "https", in any case.
  static bool isWebScheme(std::string_view scheme);
  // The scheme the address is written with (a letter, then letters, digits, "+", "-" or ".", before the
  // first ":"); empty when it has none.
  static std::string_view scheme(std::string_view address);
  // A web scheme followed by "//" and an authority with a non-empty host (after any "user@", before any
  // ":port").
  static bool isWeb(std::string_view address);
};

}  // namespace farrowcast
