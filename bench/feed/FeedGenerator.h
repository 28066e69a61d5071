#pragma once

#include <string>

namespace farrowcast::bench {

// A deterministic RSS document of `items` items (~2.5 kB each) whose descriptions are escaped HTML full of
// entity references, as real feeds write them.
std::string generateFeed(int items);

// A deterministic RSS document of `items` short items (~290 bytes each: a title, link, one-line
// description, date and enclosure), as a long-running daily show's feed has them by the ten thousand.
std::string generateShortFeed(int items);

}  // namespace farrowcast::bench
