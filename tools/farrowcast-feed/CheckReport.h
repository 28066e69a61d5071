#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

#include "feed/FeedFinding.h"

namespace farrowcast {

// Prints a feed check's findings: one line each, then how many items and findings there were; or, for
// machines, one JSON object {"items": N, "findings": [...]}.
class CheckReport final {
 public:
  CheckReport() = delete;

  // Whether all output reached the stream.
  static bool printText(std::FILE* out, std::size_t items, const std::vector<FeedFinding>& findings);
  static bool printJson(std::FILE* out, std::size_t items, const std::vector<FeedFinding>& findings);
};

}  // namespace farrowcast
