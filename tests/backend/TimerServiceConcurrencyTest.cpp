#include "backend/TimerService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace farrowcast {
namespace {

using namespace std::chrono_literals;
using Names = std::vector<std::string>;

class TimerServiceTest : public ::testing::Test {
 protected:
  void record(const std::string& name) {
    std::lock_guard lock(mutex_);
    ran_.push_back(name);
    changed_.notify_all();
  }

  std::vector<std::string> ranOnce(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 5s, [&] { return ran_.size() >= count; });
    return ran_;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> ran_;
  TimerService timers_;
};

// Tasks run by due time, not by scheduling order, and a task may schedule another.
TEST_F(TimerServiceTest, RunsTasksWhenDue) {
  timers_.schedule(40ms, [this] { record("late"); });
  timers_.schedule(0ms, [this] {
    record("now");
    timers_.schedule(5ms, [this] { record("chained"); });
  });
  EXPECT_EQ(ranOnce(3), (Names{"now", "chained", "late"}));
}

// Stopping drops tasks not yet due and leaves no thread behind; later tasks are ignored.
TEST_F(TimerServiceTest, StopDropsPendingTasks) {
  timers_.schedule(10min, [this] { record("never"); });
  timers_.stop();
  timers_.schedule(0ms, [this] { record("after stop"); });
  std::this_thread::sleep_for(20ms);
  std::lock_guard lock(mutex_);
  EXPECT_TRUE(ran_.empty());
}

}  // namespace
}  // namespace farrowcast
