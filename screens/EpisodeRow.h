#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace farrowcast {

class DateConverter;
class Episode;

// What one row of the episode list shows for a record, decided without widgets; the list's
// cellForRowAtIndexPath only puts it on the cell. The date is converted in the locale and time zone of the
// moment (see DateConverter), so the same record, row, idiom and face give the same row while they hold.
class EpisodeRow final {
 public:
  // A face by name at a size in points. A label keeps its font when the desktop has no face of that name.
  struct Face {
    std::string_view name;
    double pointSize = 0;

    bool operator==(const Face&) const = default;
  };

  // The cell's built-in text label.
  static constexpr Face kTextLabelFace{"Arial", 11};
  static constexpr double kPhonePointSize = 20;
  static constexpr double kPadPointSize = 28;
  // What the log shows for a date that does not convert.
  static constexpr std::string_view kNoDate = "(null)";

  // The row of `record` at index `row`. `labelFaceName` is the face the title and date labels are set in;
  // the row refers to it and to the record's title, which must outlive it.
  static EpisodeRow forRecord(const Episode& record, int row, bool pad, std::string_view labelFaceName,
                              DateConverter& dates);

  // The text of episodeLabel: the record's "title" exactly as collected, white space and line breaks
  // around it included.
  std::string_view episodeLabel;
  // The text of dateLabel: the converted "pubDate"; none leaves the label without text.
  std::optional<std::string> dateLabel;
  Face textLabelFace = kTextLabelFace;
  // The face of both episodeLabel and dateLabel: larger on a pad.
  Face labelFace;
  // The tag of webButton, playButton and twitterButton: the row. facebookButton's tag is not touched.
  int tag = 0;

  // The line the row writes to the log: the converted date, or kNoDate.
  std::string_view logLine() const { return dateLabel ? std::string_view(*dateLabel) : kNoDate; }
};

}  // namespace farrowcast
