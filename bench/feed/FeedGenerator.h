#pragma once

#include <cstddef>
#include <string>

namespace farrowcast::bench {

// A deterministic RSS document of `items` items (~2.5 kB each) whose descriptions are escaped HTML full of
// entity references, as real feeds write them.
std::string generateFeed(int items);

// A deterministic RSS document of `items` short items (~290 bytes each: a title, link, one-line
// description, date and enclosure), as a long-running daily show's feed has them by the ten thousand.
std::string generateShortFeed(int items);

// What the records the reader makes of `feed` hold as text: every field's bytes, summed over the records.
struct RecordText {
  double bytes = 0;
  std::size_t records = 0;
};
RecordText recordText(const std::string& feed);

}  // namespace farrowcast::bench
