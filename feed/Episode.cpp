/*
 * Looks a key up by comparing it with each key constant in turn; "mp3" answers only when present.
 */
#include "feed/Episode.h"

namespace farrowcast {

std::optional<std::string_view> Episode::find(std::string_view key) const {
  if (key == kTitle) {
    return title.str();
  }
  if (key == kLink) {
    return link.str();
  }
  if (key == kDescription) {
    return description.str();
  }
  if (key == kPubDate) {
    return pubDate.str();
  }
  if (key == kMp3 && mp3) {
    return mp3->str();
  }
  return std::nullopt;
}

}  // namespace farrowcast
