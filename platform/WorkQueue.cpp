/*
 * Runs work items on a fixed pool of threads that share one State. addAsync marks an item
 * unfinished and waiting, and dispatchLocked moves ready items to the startable list and wakes a
 * worker. The worker runs the item outside the lock, and the item's done function calls finish,
 * which frees its place and dispatches again.
 */
#include "platform/WorkQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_set>

namespace farrowcast {

struct WorkQueue::State {
  struct Item {
    ItemId id;
    std::optional<ItemId> after;
    AsyncWork work;
  };

  explicit State(std::size_t limit) : maxConcurrent(limit) {}

  // Moves the first items whose predecessor has finished to the start list, while places are free.
  void dispatchLocked() {
    // `running` counts items already moved to startable as well as those running or awaiting done,
    // so with a limit of 2 and two such items nothing more leaves the waiting list.
    while (running < maxConcurrent) {
      auto it = waiting.begin();
      // An `after` id that is not unfinished (already finished, never added, or added while
      // stopping) does not hold the item back; a blocked item lets later ready items pass it.
      while (it != waiting.end() && it->after && unfinished.contains(*it->after))
        ++it;
      if (it == waiting.end())
        return;
      startable.push_back(std::move(*it));
      waiting.erase(it);
      ++running;
      wake.notify_one();
    }
  }

  void finish(ItemId id) {
    std::lock_guard lock(mutex);
    // A second call of the same done function finds the id already erased and does nothing, so
    // `running` drops once per item.
    if (stopping || unfinished.erase(id) == 0)
      return;
    --running;
    dispatchLocked();
  }

  const std::size_t maxConcurrent;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  ItemId nextId = 1;
  std::size_t running = 0;
  std::deque<Item> waiting;
  std::deque<Item> startable;
  std::unordered_set<ItemId> unfinished;
};

WorkQueue::WorkQueue(std::size_t maxConcurrent) : state_(std::make_shared<State>(maxConcurrent)) {
  // Synchronous items hold their thread, asynchronous ones let it go: as many threads as places suffice.
  for (std::size_t i = 0; i < maxConcurrent; ++i)
    workers_.emplace_back([state = state_] { workerLoop(state); });
}

WorkQueue::~WorkQueue() {
  stop();
}

WorkQueue::ItemId WorkQueue::add(Work work, std::optional<ItemId> after) {
  return addAsync(
      [work = std::move(work)](Done done) {
        work();
        done();
      },
      after);
}

WorkQueue::ItemId WorkQueue::addAsync(AsyncWork work, std::optional<ItemId> after) {
  std::lock_guard lock(state_->mutex);
  const ItemId id = state_->nextId++;
  if (state_->stopping)
    return id;
  state_->unfinished.insert(id);
  state_->waiting.push_back({id, after, std::move(work)});
  state_->dispatchLocked();
  return id;
}

void WorkQueue::stop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->waiting.clear();
    state_->startable.clear();
  }
  state_->wake.notify_all();
  for (auto& worker : workers_) {
    if (worker.joinable())
      worker.join();
  }
}

void WorkQueue::workerLoop(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->wake.wait(lock, [&] { return state->stopping || !state->startable.empty(); });
    if (state->stopping)
      return;
    State::Item item = std::move(state->startable.front());
    state->startable.pop_front();
    lock.unlock();
    // The done function holds only a weak reference, so calling it after the queue's state is gone
    // does nothing.
    std::weak_ptr<State> weak = state;
    item.work([weak, id = item.id] {
      if (const auto alive = weak.lock())
        alive->finish(id);
    });
    item.work = nullptr;  // release what the work captured outside the lock
    lock.lock();
  }
}

}  // namespace farrowcast
