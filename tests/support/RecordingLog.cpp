/*
 * Appends each message under one mutex. The readers return copies, so callers can inspect them
 * while other threads keep logging.
 */
#include "tests/support/RecordingLog.h"

namespace farrowcast::test {

void RecordingLog::write(std::string_view message) {
  std::lock_guard lock(mutex_);
  lines_.emplace_back(message);
}

std::vector<std::string> RecordingLog::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> RecordingLog::linesStartingWith(std::string_view prefix) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> found;
  for (const auto& line : lines_) {
    // Matches keep logging order; an empty prefix matches every line.
    if (line.starts_with(prefix))
      found.push_back(line);
  }
  return found;
}

void RecordingLog::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace farrowcast::test
