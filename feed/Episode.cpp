#include "feed/Episode.h"

namespace farrowcast {

const std::string* Episode::find(std::string_view key) const {
  if (key == kTitle) {
    return &title.str();
  }
  if (key == kLink) {
    return &link.str();
  }
  if (key == kDescription) {
    return &description.str();
  }
  if (key == kPubDate) {
    return &pubDate.str();
  }
  if (key == kMp3 && mp3) {
    return &mp3->str();
  }
  return nullptr;
}

}  // namespace farrowcast
