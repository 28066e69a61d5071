#pragma once

#include "feed/Episode.h"
#include "tools/farrowcast-feed/JsonOutput.h"

namespace farrowcast {

// Prints records one by one as the elements of a JSON array, so that none has to be kept once printed.
class RecordPrinter final {
 public:
  explicit RecordPrinter(JsonOutput& out);

  void print(const Episode& episode);
  // Ends the array; true when all output reached the stream.
  bool close();

 private:
  void startElement();

  JsonOutput& out_;
  bool empty_ = true;
};

}  // namespace farrowcast
