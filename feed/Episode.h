#pragma once

#include <optional>
#include <string_view>

#include "feed/SharedText.h"

namespace farrowcast {

// One feed item: text values under "title", "link", "description" and "pubDate" (always present, untrimmed)
// and "mp3" (only when the item had an enclosure with a "url"). Copies share their text values.
class Episode final {
 public:
  static constexpr std::string_view kTitle = "title";
  static constexpr std::string_view kLink = "link";
  static constexpr std::string_view kDescription = "description";
  static constexpr std::string_view kPubDate = "pubDate";
  static constexpr std::string_view kMp3 = "mp3";

  // The value under key, or none when the record has no such key.
  std::optional<std::string_view> find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key).has_value(); }

  bool operator==(const Episode&) const = default;

  SharedText title;
  SharedText link;
  SharedText description;
  SharedText pubDate;
  std::optional<SharedText> mp3;
};

}  // namespace farrowcast
