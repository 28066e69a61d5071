#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <variant>

#include "platform/Pending.h"

namespace farrowcast {

// Orders the saves of one record: a save goes on once the save requested before it has finished,
// whether that one succeeded or failed.
class SaveQueue final {
 public:
  using Done = std::monostate;

  struct Entry {
    // Finishes when the save requested before this one has finished (at once when there was none).
    Pending<Done> predecessor;
    // Resolve it when this save has finished, whatever its outcome; a save finished at request time
    // resolves it at once.
    Promise<Done> finished;
  };

  // Under the queue's own lock: takes the last entry as the new save's predecessor, runs `atOnce`, and
  // makes the last entry one that finishes when both the predecessor and the new save have finished.
  Entry enqueue(const std::function<void()>& atOnce = {});

 private:
  std::mutex mutex_;
  std::optional<Pending<Done>> last_;  // nothing: an already-finished placeholder
};

}  // namespace farrowcast
