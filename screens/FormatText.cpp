/*
 * Fills the first "%@" of a format by splicing, so percent signs or "%@" inside the value are
 * never read as format.
 */
#include "screens/FormatText.h"

namespace farrowcast {

std::string formatText(std::string_view format, std::string_view value) {
  const auto slot = format.find("%@");
  if (slot == std::string_view::npos) {
    return std::string(format);
  }
  std::string text;
  text.reserve(format.size() + value.size());
  // Only the first slot is filled: "a%@b%@" with "x" gives "axb%@".
  text.append(format.substr(0, slot)).append(value).append(format.substr(slot + 2));
  return text;
}

}  // namespace farrowcast
