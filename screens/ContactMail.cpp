#include "screens/ContactMail.h"

#include "screens/FormatText.h"

namespace farrowcast {
namespace {

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Every byte but the unreserved ones (and those in `keep`) becomes %XX, so that nothing in a field can
// end it or start another.
std::string percentEncoded(std::string_view text, std::string_view keep = {}) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size() * 3);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (isUnreserved(byte) || keep.find(c) != std::string_view::npos) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

}  // namespace

ContactMail ContactMail::compose(std::string recipient, const std::optional<std::string>& version) {
  return {std::move(recipient), std::string(kSubject), formatText(kBodyFormat, version.value_or(""))};
}

std::string ContactMail::mailtoAddress() const {
  return "mailto:" + percentEncoded(recipient, "@") + "?subject=" + percentEncoded(subject) +
         "&body=" + percentEncoded(htmlBody);
}

}  // namespace farrowcast
