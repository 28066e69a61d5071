#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

#include "platform/MainThread.h"

namespace farrowcast {

// A main thread for programs without a GUI event loop (tools, tests): whichever thread calls the run
// functions is the main thread while it runs them.
class LoopMainThread final : public MainThread {
 public:
  using Clock = std::chrono::steady_clock;

  void post(Task task) override;
  void postAfter(std::chrono::milliseconds delay, Task task) override;

  // Runs every task that is due now, including tasks those tasks post; returns how many ran.
  int runPending();
  // Runs tasks as they fall due until the predicate holds (checked after each task) or the time-out
  // passes; returns whether the predicate held.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Runs tasks as they fall due for the given time.
  void runFor(std::chrono::milliseconds duration);

 private:
  bool runOneDue(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable wake_;
  // Ordered by due time, then by posting order.
  std::multimap<Clock::time_point, Task> tasks_;
};

}  // namespace farrowcast
