#include "feed/SharedText.h"

#include <ostream>

namespace farrowcast {

SharedText::SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}

const std::string& SharedText::str() const {
  static const std::string kEmpty;
  return text_ ? *text_ : kEmpty;
}

std::ostream& operator<<(std::ostream& out, const SharedText& text) {
  return out << text.str();
}

}  // namespace farrowcast
