#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "screens/EpisodeRecords.h"

namespace farrowcast {

// What the episode list hands to the screen a segue opens: the row is the sender's tag for every segue but
// "episodeDesc", which takes the selected row; "episodePlay" hands the record's "mp3" as the screen's url,
// "episodePage" its "link", "episodeDesc" its "description" as the screen's description. A row outside the
// records, a record without the value, or another identifier hands nothing over. "episodePlay" also hands the
// record's title, trimmed, by which the player is shown on the desktop's media controls.
class SegueHandOver final {
 public:
  enum class Property { Url, Description };

  static constexpr std::string_view kEpisodePlay = "episodePlay";
  static constexpr std::string_view kEpisodePage = "episodePage";
  static constexpr std::string_view kEpisodeDesc = "episodeDesc";

  static std::optional<SegueHandOver> choose(std::string_view identifier, std::optional<int> senderTag,
                                             std::optional<int> selectedRow, const EpisodeRecords& feeds);

  Property property;
  std::string value;
  std::optional<std::string> episodeTitle;
};

}  // namespace farrowcast
