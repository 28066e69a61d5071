#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace farrowcast {

// A text value of a feed record. Copies share one text: the records of items that end without a new item
// starting in between hold the same text, and it is kept once however many of them there are. The reader's
// texts lie in large blocks shared by many texts (see TextArena), and a text keeps its block alive. Only the
// reader that made the text extends it, and only until the record is settled.
class SharedText final {
 public:
  // Where the bytes of a text are. The reader moves them, or adds to them, while the text is open.
  struct Span {
    const char* data = nullptr;
    std::size_t size = 0;
  };

  SharedText() = default;
  explicit SharedText(std::shared_ptr<const Span> text) : text_(std::move(text)) {}
  // A text of its own, e.g. for records made by hand.
  SharedText(std::string text);  // NOLINT(google-explicit-constructor): reads like assigning a string
  SharedText(const char* text) : SharedText(std::string(text)) {}

  std::string_view str() const {
    return text_ ? std::string_view(text_->data, text_->size) : std::string_view();
  }
  operator std::string_view() const { return str(); }  // NOLINT(google-explicit-constructor)
  // A copy of the text, for callers that keep a string of their own.
  std::string string() const { return std::string(str()); }

  bool empty() const { return size() == 0; }
  std::size_t size() const { return text_ ? text_->size : 0; }
  const char* data() const { return str().data(); }

  friend bool operator==(const SharedText& a, const SharedText& b) { return a.str() == b.str(); }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }

 private:
  std::shared_ptr<const Span> text_;
};

std::ostream& operator<<(std::ostream& out, const SharedText& text);

}  // namespace farrowcast
