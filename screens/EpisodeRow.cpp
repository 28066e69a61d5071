/*
 * Decides one list row's title, date, faces and tag from a record. The title is referred to, not
 * copied, so the record must outlive the row.
 */
#include "screens/EpisodeRow.h"

#include "feed/DateConverter.h"
#include "feed/Episode.h"

namespace farrowcast {

EpisodeRow EpisodeRow::forRecord(const Episode& record, int row, bool pad, std::string_view labelFaceName,
                                 DateConverter& dates) {
  EpisodeRow shown;
  shown.episodeLabel = record.title;
  shown.dateLabel = dates.convert(record.pubDate);
  // A pad gets 28 points and any other idiom 20, under the name the caller gives.
  shown.labelFace = Face{labelFaceName, pad ? kPadPointSize : kPhonePointSize};
  shown.tag = row;
  return shown;
}

}  // namespace farrowcast
