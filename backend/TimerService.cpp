/*
 * Keeps pending tasks in a map ordered by due time, guarded by one mutex. schedule adds a task and
 * wakes the timer thread, which sleeps until the earliest due time and then runs due tasks one at
 * a time.
 */
#include "backend/TimerService.h"

namespace farrowcast {

TimerService::TimerService() : thread_([this] { run(); }) {}

TimerService::~TimerService() {
  stop();
}

void TimerService::schedule(std::chrono::milliseconds delay, Task task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_)
      return;
    tasks_.emplace(Clock::now() + delay, std::move(task));
  }
  wake_.notify_one();
}

void TimerService::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    tasks_.clear();
  }
  wake_.notify_one();
  if (thread_.joinable())
    thread_.join();
}

void TimerService::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (tasks_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const auto due = tasks_.begin()->first;
    if (Clock::now() < due) {
      wake_.wait_until(lock, due);
      continue;
    }
    Task task = std::move(tasks_.begin()->second);
    tasks_.erase(tasks_.begin());
    // The lock is released while the task runs, so a task may call schedule itself. The task is
    // destroyed before relocking, so its captures are released outside the lock.
    lock.unlock();
    task();
    task = nullptr;
    lock.lock();
  }
}

}  // namespace farrowcast
