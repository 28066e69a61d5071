#include "feed/Episode.h"

namespace farrowcast {

const std::string* Episode::find(std::string_view key) const {
  if (key == kTitle) {
    return &title;
  }
  if (key == kLink) {
    return &link;
  }
  if (key == kDescription) {
    return &description;
  }
  if (key == kPubDate) {
    return &pubDate;
  }
  if (key == kMp3 && mp3) {
    return &*mp3;
  }
  return nullptr;
}

}  // namespace farrowcast
