/*
 * Stands in for the backend in tests. Commands handed to runCommand queue under one mutex, and a
 * single worker thread started by the constructor takes them in order, counts them and resolves
 * each promise outside the lock. The counters let a test check afterwards how many commands went
 * out, and whether a caller sent one before the previous one was taken.
 */
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "backend/CommandRunner.h"
#include "tests/push/SaveTestSupport.h"

namespace farrowcast::test {

// Answers every command on a thread of its own, failing every `failEvery`-th one (0: none), and notes
// whether a command was ever sent while another was still unanswered.
class AnsweringRunner final : public CommandRunner {
 public:
  explicit AnsweringRunner(int failEvery) : failEvery_(failEvery), thread_([this] { answerLoop(); }) {}
  ~AnsweringRunner() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  Pending<CommandOutcome> runCommand(BackendCommand command) override {
    std::lock_guard lock(mutex_);
    // Overlap is judged at send time: any command still queued, not yet taken by the worker, makes
    // this one overlap.
    overlapped_ = overlapped_ || unanswered_ > 0;
    ++unanswered_;
    queue_.push_back({std::move(command), {}});
    wake_.notify_all();
    // The pending side is read while still locked, because once unlocked the worker may move the
    // item out of the deque.
    return queue_.back().outcome.pending();
  }

  bool overlapped() const {
    std::lock_guard lock(mutex_);
    return overlapped_;
  }
  int sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }

 private:
  struct Item {
    BackendCommand command;
    Promise<CommandOutcome> outcome;
  };

  void answerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // On stop the loop returns at once, so commands still queued are dropped without being
      // resolved.
      if (stopping_)
        return;
      Item item = std::move(queue_.front());
      queue_.pop_front();
      const int number = ++sent_;
      --unanswered_;
      // The promise is resolved without the lock, so code that runs from it can call runCommand or
      // sent() without blocking on this non-recursive mutex.
      lock.unlock();
      // With failEvery 3, commands numbered 3, 6, 9 and so on fail; the others are answered as
      // created or updated.
      if (failEvery_ > 0 && number % failEvery_ == 0)
        item.outcome.resolve(failedWith(BackendError::kConnectionFailed));
      else if (item.command.operation() == "create")
        item.outcome.resolve(created("Gx8bZ2kq"));
      else
        item.outcome.resolve(updated("Gx8bZ2kq"));
      lock.lock();
    }
  }

  const int failEvery_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Item> queue_;
  int unanswered_ = 0;
  int sent_ = 0;
  bool overlapped_ = false;
  bool stopping_ = false;
  // Declared last, so the worker starts only after every member it touches exists.
  std::thread thread_;
};

}  // namespace farrowcast::test
