#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace farrowcast::test {

// Keeps every logged message, as given, for assertions; safe from several threads.
class RecordingLog final : public Log {
 public:
  void write(std::string_view message) override;
  std::vector<std::string> lines() const;
  // Messages that start with the given text, in logging order.
  std::vector<std::string> linesStartingWith(std::string_view prefix) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace farrowcast::test
