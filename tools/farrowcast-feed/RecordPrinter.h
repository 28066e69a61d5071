#pragma once

#include <memory>

#include "feed/DateConverter.h"
#include "feed/Episode.h"
#include "tools/farrowcast-feed/JsonOutput.h"

namespace farrowcast {

// Prints records one by one as the elements of a JSON array, so that none has to be kept once printed:
// either the whole record, or the row the episode list shows for it (its title and its converted date).
class RecordPrinter final {
 public:
  enum class Mode { Records, ListRows };

  RecordPrinter(JsonOutput& out, Mode mode);

  void print(const Episode& episode);
  // Ends the array; true when all output reached the stream.
  bool close();
  // Whether any record has been printed.
  bool started() const { return !empty_; }

 private:
  void startElement();

  JsonOutput& out_;
  std::unique_ptr<DateConverter> dates_;
  bool empty_ = true;
};

}  // namespace farrowcast
