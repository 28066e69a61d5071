/*
 * Picks, for a segue identifier, which episode record to read and which of its values to hand to
 * the opened screen. It returns nothing when the row or the value is missing.
 */
#include "screens/SegueHandOver.h"

#include "platform/Utf8.h"

namespace farrowcast {

namespace {

// Turns an optional row into a copy of that record; no row, a negative row, or a row at or past
// size() all give nothing.
std::optional<Episode> recordAt(const EpisodeRecords& feeds, std::optional<int> row) {
  // The negative check comes before the cast, so -1 cannot become a huge size_t and pass the
  // bound.
  if (!row || *row < 0 || static_cast<std::size_t>(*row) >= feeds.size()) {
    return std::nullopt;
  }
  return feeds[static_cast<std::size_t>(*row)];
}

}  // namespace

std::optional<SegueHandOver> SegueHandOver::choose(std::string_view identifier, std::optional<int> senderTag,
                                                   std::optional<int> selectedRow,
                                                   const EpisodeRecords& feeds) {
  if (identifier == kEpisodePlay) {
    const std::optional<Episode> record = recordAt(feeds, senderTag);
    // A record without an mp3 hands nothing over, while the page and description cases hand link
    // and description as they are.
    if (!record || !record->mp3) {
      return std::nullopt;
    }
    return SegueHandOver{Property::Url, *record->mp3,
                         std::string(trimmedOfUnicodeSpace(record->title.str()))};
  }
  if (identifier == kEpisodePage) {
    const std::optional<Episode> record = recordAt(feeds, senderTag);
    if (!record) {
      return std::nullopt;
    }
    return SegueHandOver{Property::Url, record->link, std::nullopt};
  }
  if (identifier == kEpisodeDesc) {
    // The description segue reads the selected row, not the sender's tag.
    const std::optional<Episode> record = recordAt(feeds, selectedRow);
    if (!record) {
      return std::nullopt;
    }
    return SegueHandOver{Property::Description, record->description, std::nullopt};
  }
  return std::nullopt;
}

}  // namespace farrowcast
