#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "feed/FeedReader.h"

// The first byte picks the run length the document is cut into (0: all at once); the rest is the document.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::size_t step = data[0] == 0 ? size : data[0];
  std::string_view document(reinterpret_cast<const char*>(data + 1), size - 1);
  int ends = 0;
  farrowcast::FeedReader reader([&ends] { ++ends; });
  while (!document.empty()) {
    const std::string_view run = document.substr(0, step);
    document.remove_prefix(run.size());
    if (!reader.parse(run)) {
      break;
    }
    if (data[0] & 1) {
      reader.takeSettled();
    }
  }
  const bool complete = reader.finish();
  if (ends != (complete ? 1 : 0) || complete == reader.broken() ||
      reader.settledCount() != reader.feeds().size()) {
    std::abort();
  }
  return 0;
}
