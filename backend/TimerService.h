#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace farrowcast {

// Runs tasks once their delay has passed, on its own timer thread, so that no worker sleeps through a pause.
class TimerService final {
 public:
  using Task = std::function<void()>;
  using Clock = std::chrono::steady_clock;

  TimerService();
  ~TimerService();
  TimerService(const TimerService&) = delete;
  TimerService& operator=(const TimerService&) = delete;

  void schedule(std::chrono::milliseconds delay, Task task);
  // Drops the tasks not yet due and joins the timer thread; later tasks are ignored.
  void stop();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  // Ordered by due time, then by scheduling order.
  std::multimap<Clock::time_point, Task> tasks_;
  std::thread thread_;
};

}  // namespace farrowcast
