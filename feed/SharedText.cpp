#include "feed/SharedText.h"

#include <ostream>

namespace farrowcast {
namespace {

// A text with its own bytes: the span points into the string beside it.
struct OwnText {
  SharedText::Span span;
  std::string bytes;
};

}  // namespace

SharedText::SharedText(std::string text) {
  auto own = std::make_shared<OwnText>();
  own->bytes = std::move(text);
  own->span = Span{own->bytes.data(), own->bytes.size()};
  text_ = std::shared_ptr<const Span>(own, &own->span);
}

std::ostream& operator<<(std::ostream& out, const SharedText& text) {
  return out << text.str();
}

}  // namespace farrowcast
