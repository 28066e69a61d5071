#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace farrowcast {

// One thing a feed check found that listeners of the app would notice: about one item (position from 1), or
// about the feed as a whole (position 0).
struct FeedFinding {
  enum class Kind {
    // Items.
    NoAudio,         // no enclosure with a "url": the player opens empty
    DateNotShown,    // the date does not convert in `locales`
    EmptyTitle,      // nothing left of the title once trimmed
    AudioAddress,    // the "mp3" value has `problems`
    PageAddress,     // the "link" value has `problems`
    DuplicateAudio,  // the same audio address as the item at `firstPosition`
    // The feed.
    OverDownloadCap,  // larger than `bytes`, the download cap
    LongToken,        // a token of `bytes`, near the reader's limit
    NotWellFormed,    // broken at `line`, `column` for `reason`
  };

  // What is wrong with an address; each is a flag.
  enum Problem : unsigned {
    NotWeb = 1,      // not http(s) with a host: nothing loads
    InnerSpace = 2,  // blanks or controls between its first and last character
    Escaped = 4,     // characters the app percent-escapes before loading
  };

  explicit FeedFinding(Kind what, std::size_t at = 0, std::string itemTitle = {}, std::string itemText = {})
      : kind(what), position(at), title(std::move(itemTitle)), text(std::move(itemText)) {}

  Kind kind;
  std::size_t position = 0;
  // The item's title as the list's row is named: trimmed of white space at its ends.
  std::string title;
  // The item's text the finding is about: the trimmed address or date.
  std::string text;
  // AudioAddress, PageAddress: the Problem flags; the address as the app loads it when Escaped.
  unsigned problems = 0;
  std::string escaped;
  // DateNotShown: the locales in which the date does not convert.
  std::vector<std::string> locales;
  // DuplicateAudio.
  std::size_t firstPosition = 0;
  // OverDownloadCap: the cap; LongToken: the token's length; with the reader's limit in `limit`.
  std::uint64_t bytes = 0;
  std::uint64_t limit = 0;
  // NotWellFormed.
  unsigned long line = 0;
  unsigned long column = 0;
  std::string reason;
  // OverDownloadCap, NotWellFormed: how many items the list still shows.
  std::size_t itemsShown = 0;

  // A stable name of the kind, for machines: "no-audio", "date", ...
  static std::string_view kindName(Kind kind);
};

}  // namespace farrowcast
