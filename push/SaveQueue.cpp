/*
 * Chains each save of a record behind the one requested before it. It keeps one pending value that
 * finishes only after every save so far has finished.
 */
#include "push/SaveQueue.h"

#include <atomic>
#include <memory>

namespace farrowcast {

SaveQueue::Entry SaveQueue::enqueue(const std::function<void()>& atOnce) {
  std::lock_guard lock(mutex_);
  Entry entry{last_ ? *last_ : Pending<Done>::resolved(Done{}), Promise<Done>()};
  if (atOnce)
    atOnce();

  struct Both {
    std::atomic<int> waiting{2};
    Promise<Done> finished;
  };
  auto both = std::make_shared<Both>();
  last_ = both->finished.pending();
  // Resolves the new last entry on the second arrival, whichever of the two that is.
  const auto arrive = [both](const Done&) {
    if (both->waiting.fetch_sub(1) == 1)
      both->finished.resolve(Done{});
  };
  entry.predecessor.then(arrive);
  entry.finished.pending().then(arrive);
  return entry;
}

}  // namespace farrowcast
