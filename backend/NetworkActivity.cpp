/*
 * Counts requests under a mutex and posts indicator changes to the main thread. A positive count
 * shows the indicator at once. A drop to zero posts a delayed check that hides it only if no newer
 * drop to zero happened meanwhile. Posted tasks hold a weak pointer, so they do nothing once the
 * object is gone.
 */
#include "backend/NetworkActivity.h"

#include <mutex>

#include "backend/NetworkActivityIndicator.h"
#include "platform/MainThread.h"

namespace farrowcast {

struct NetworkActivity::State {
  State(MainThread& thread, NetworkActivityIndicator& shown) : mainThread(thread), indicator(shown) {}

  MainThread& mainThread;
  NetworkActivityIndicator& indicator;
  mutable std::mutex mutex;
  int count = 0;
  // Bumped whenever the count reaches zero; only the newest hiding timer may act.
  unsigned long generation = 0;
};

NetworkActivity::NetworkActivity(MainThread& mainThread, NetworkActivityIndicator& indicator)
    : state_(std::make_shared<State>(mainThread, indicator)) {}

NetworkActivity::~NetworkActivity() = default;

void NetworkActivity::requestStarted() {
  int count = 0;
  unsigned long generation = 0;
  {
    std::lock_guard lock(state_->mutex);
    count = ++state_->count;
    generation = state_->generation;
  }
  changed(count, generation);
}

void NetworkActivity::requestFinished() {
  int count = 0;
  unsigned long generation = 0;
  {
    std::lock_guard lock(state_->mutex);
    // Extra finishes are ignored, so the count never goes below zero.
    if (state_->count > 0)
      --state_->count;
    count = state_->count;
    // Each drop to zero starts a new generation, which makes every hiding check posted before it
    // stale.
    if (count == 0)
      ++state_->generation;
    generation = state_->generation;
  }
  changed(count, generation);
}

int NetworkActivity::count() const {
  std::lock_guard lock(state_->mutex);
  return state_->count;
}

void NetworkActivity::changed(int count, unsigned long generation) {
  std::weak_ptr<State> weak = state_;
  if (count > 0) {
    state_->mainThread.post([weak] {
      if (const auto state = weak.lock())
        state->indicator.setNetworkActivityIndicatorVisible(true);
    });
    return;
  }
  // The delay starts only when the main thread gets to this task, not when the count dropped.
  state_->mainThread.post([weak, generation] {
    const auto state = weak.lock();
    if (!state)
      return;
    state->mainThread.postAfter(kInvisibilityDelay, [weak, generation] {
      const auto current = weak.lock();
      if (!current)
        return;
      bool visible = false;
      {
        std::lock_guard lock(current->mutex);
        // Drops to zero at generations 3 and 4 post two checks; only the one carrying 4 acts.
        if (current->generation != generation)
          return;
        // A request started after the drop keeps the generation unchanged, so the check leaves the
        // indicator shown.
        visible = current->count > 0;
      }
      // Called outside the lock, so indicator code never runs while the mutex is held.
      current->indicator.setNetworkActivityIndicatorVisible(visible);
    });
  });
}

}  // namespace farrowcast
