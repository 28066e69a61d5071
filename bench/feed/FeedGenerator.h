#pragma once

#include <string>

namespace farrowcast::bench {

// A deterministic RSS document of `items` items (~2.5 kB each) whose descriptions are escaped HTML full of
// entity references, as real feeds write them.
std::string generateFeed(int items);

}  // namespace farrowcast::bench
