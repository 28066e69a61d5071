#pragma once

#include <string>

#include "feed/FeedFinding.h"

namespace farrowcast {

// What a feed check's finding says to the show's producer, in one line.
class FindingText final {
 public:
  enum class Target {
    // Texts from the feed are escaped so that none can move the cursor, colour or start a line.
    Terminal,
    // Texts from the feed stay as they are; the JSON writer escapes them.
    Json,
  };

  FindingText() = delete;

  // "item 3 "Title": no audio: the player opens empty", "feed: not well-formed at ...".
  static std::string line(const FeedFinding& finding);
  // The part after the item or "feed:".
  static std::string message(const FeedFinding& finding, Target target);
};

}  // namespace farrowcast
