#pragma once

#include <cstddef>
#include <cstdio>

#include "feed/FeedFinding.h"

namespace farrowcast {

// Prints a feed check's findings as they are made, so that none has to be kept: one line each, then how many
// items and findings there were; or, for machines, one JSON object {"findings": [...], "items": N}.
class CheckReport final {
 public:
  enum class Form { Text, Json };

  CheckReport(std::FILE* out, Form form);

  void add(const FeedFinding& finding);
  // Ends the report; whether all output reached the stream.
  bool finish(std::size_t items);
  // Whether any finding has been printed.
  bool started() const { return findings_ > 0; }

 private:
  std::FILE* out_;
  Form form_;
  std::size_t findings_ = 0;
};

}  // namespace farrowcast
