/*
 * Runs posted tasks in order of due time on whichever thread calls runPending, runUntil or runFor.
 * Posting threads add tasks under the mutex and then wake any waiter. Each task runs with the
 * mutex released, so a task may post more tasks without deadlock.
 */
#include "platform/LoopMainThread.h"

namespace farrowcast {

void LoopMainThread::post(Task task) {
  postAfter(std::chrono::milliseconds(0), std::move(task));
}

void LoopMainThread::postAfter(std::chrono::milliseconds delay, Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.emplace(Clock::now() + delay, std::move(task));
  }
  wake_.notify_all();
}

bool LoopMainThread::runOneDue(std::unique_lock<std::mutex>& lock) {
  if (tasks_.empty() || tasks_.begin()->first > Clock::now())
    return false;
  Task task = std::move(tasks_.begin()->second);
  tasks_.erase(tasks_.begin());
  lock.unlock();
  task();
  lock.lock();
  return true;
}

int LoopMainThread::runPending() {
  std::unique_lock lock(mutex_);
  int count = 0;
  while (runOneDue(lock))
    ++count;
  return count;
}

bool LoopMainThread::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::unique_lock lock(mutex_);
  for (;;) {
    lock.unlock();
    // done is called without the lock, so it may post; it is checked before each task, so runUntil
    // returns as soon as it holds.
    const bool finished = done();
    lock.lock();
    if (finished)
      return true;
    if (runOneDue(lock))
      continue;
    if (Clock::now() >= deadline)
      return false;
    auto until = deadline;
    // Sleeps until the earlier of the deadline and the next task's due time, and never longer than
    // the 20 ms poll below.
    if (!tasks_.empty() && tasks_.begin()->first < until)
      until = tasks_.begin()->first;
    // Wake at least now and then so a predicate fed by other threads without posting is seen too.
    const auto poll = Clock::now() + std::chrono::milliseconds(20);
    wake_.wait_until(lock, std::min(until, poll));
  }
}

void LoopMainThread::runFor(std::chrono::milliseconds duration) {
  // A predicate that is never true makes runUntil run due tasks until the duration has passed.
  runUntil([] { return false; }, duration);
}

}  // namespace farrowcast
