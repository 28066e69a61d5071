/*
 * Decides from the text alone whether an address is a web address: scheme reads the scheme name,
 * isWebScheme checks it without regard to case, and isWeb then requires "//" and a host taken from
 * the authority by the local helpers.
 */
#include "platform/WebAddress.h"

namespace farrowcast {
namespace {

bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Expects `lower` to be in lower case already; only the ASCII capitals A to Z of `text` are
// folded, so "HTTPS" matches "https".
bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i]) {
      return false;
    }
  }
  return true;
}

// Drops everything up to the last "@", so "u@x@host:80" gives "host"; a bracketed host is returned
// without its brackets, and an unclosed "[" gives an empty host.
std::string_view hostOf(std::string_view authority) {
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    return close == std::string_view::npos ? std::string_view() : authority.substr(1, close - 1);
  }
  return authority.substr(0, authority.find(':'));
}

}  // namespace

bool WebAddress::isWebScheme(std::string_view scheme) {
  return equalsIgnoringCase(scheme, "http") || equalsIgnoringCase(scheme, "https");
}

std::string_view WebAddress::scheme(std::string_view address) {
  const auto colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0 || !isAsciiLetter(address.front())) {
    return {};
  }
  const std::string_view name = address.substr(0, colon);
  for (const char c : name) {
    if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
      return {};
    }
  }
  return name;
}

bool WebAddress::isWeb(std::string_view address) {
  const std::string_view name = scheme(address);
  if (!isWebScheme(name)) {
    return false;
  }
  std::string_view rest = address.substr(name.size() + 1);
  if (rest.substr(0, 2) != "//") {
    return false;
  }
  rest.remove_prefix(2);
  return !hostOf(rest.substr(0, rest.find_first_of("/?#"))).empty();
}

}  // namespace farrowcast
