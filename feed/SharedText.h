#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace farrowcast {

// A text value of a feed record. Copies share one string: the records of items that end without a new item
// starting in between hold the same text, and it is kept once however many of them there are. Only the
// reader that made the text appends to it, and only until the record is settled.
class SharedText final {
 public:
  SharedText() = default;
  explicit SharedText(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}
  // A text of its own, e.g. for records made by hand.
  SharedText(std::string text);  // NOLINT(google-explicit-constructor): reads like assigning a string
  SharedText(const char* text) : SharedText(std::string(text)) {}

  const std::string& str() const;
  operator const std::string&() const { return str(); }  // NOLINT(google-explicit-constructor)
  operator std::string_view() const { return str(); }    // NOLINT(google-explicit-constructor)

  bool empty() const { return str().empty(); }
  std::size_t size() const { return str().size(); }
  const char* data() const { return str().data(); }
  const char* c_str() const { return str().c_str(); }

  friend bool operator==(const SharedText& a, const SharedText& b) { return a.str() == b.str(); }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }

 private:
  std::shared_ptr<const std::string> text_;
};

std::ostream& operator<<(std::ostream& out, const SharedText& text);

}  // namespace farrowcast
