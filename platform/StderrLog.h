#pragma once

#include <mutex>
#include <string>

#include "platform/Log.h"

namespace farrowcast {

// Writes "YYYY-MM-DD HH:MM:SS.mmm name[pid] message" to stderr, one whole line per call even when
// several threads log at once. A message that already ends in a line feed gets no second one.
class StderrLog final : public Log {
 public:
  explicit StderrLog(std::string processName);
  void write(std::string_view message) override;

  // The line as written, without the prefix's clock reading; exposed for tests.
  static std::string formatLine(std::string_view prefix, std::string_view message);

 private:
  std::string processName_;
  std::mutex mutex_;
};

}  // namespace farrowcast
