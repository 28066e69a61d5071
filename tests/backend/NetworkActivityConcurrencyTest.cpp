#include "backend/NetworkActivity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "backend/NetworkActivityIndicator.h"
#include "platform/LoopMainThread.h"

namespace farrowcast {
namespace {

using namespace std::chrono_literals;

// Records every change with its time, and whether it came on the thread running the main loop.
class RecordingIndicator final : public NetworkActivityIndicator {
 public:
  explicit RecordingIndicator(std::thread::id mainThread) : mainThread_(mainThread) {}

  void setNetworkActivityIndicatorVisible(bool visible) override {
    std::lock_guard lock(mutex_);
    changes_.push_back({visible, std::chrono::steady_clock::now()});
    offMainThread_ = offMainThread_ || std::this_thread::get_id() != mainThread_;
  }

  struct Change {
    bool visible;
    std::chrono::steady_clock::time_point at;
  };
  std::vector<Change> changes() const {
    std::lock_guard lock(mutex_);
    return changes_;
  }
  std::optional<bool> visible() const {
    std::lock_guard lock(mutex_);
    return changes_.empty() ? std::nullopt : std::optional<bool>(changes_.back().visible);
  }
  bool calledOffMainThread() const {
    std::lock_guard lock(mutex_);
    return offMainThread_;
  }

 private:
  const std::thread::id mainThread_;
  mutable std::mutex mutex_;
  std::vector<Change> changes_;
  bool offMainThread_ = false;
};

class NetworkActivityTest : public ::testing::Test {
 protected:
  LoopMainThread main_;
  RecordingIndicator indicator_{std::this_thread::get_id()};
  NetworkActivity activity_{main_, indicator_};
};

// Shown at once while a request runs; hidden only once the count has stayed at zero for 0.17 s.
TEST_F(NetworkActivityTest, ShowsAtOnceAndHidesAfterTheDelay) {
  activity_.requestStarted();
  main_.runPending();
  EXPECT_EQ(indicator_.visible(), true);

  const auto finished = std::chrono::steady_clock::now();
  activity_.requestFinished();
  main_.runPending();
  EXPECT_EQ(indicator_.visible(), true);
  ASSERT_TRUE(main_.runUntil([&] { return indicator_.visible() == false; }, 2s));
  EXPECT_GE(indicator_.changes().back().at - finished, NetworkActivity::kInvisibilityDelay);
  EXPECT_FALSE(indicator_.calledOffMainThread());
}

// Requests that follow each other within the delay do not make it flicker, and the hiding waits for the
// last one.
TEST_F(NetworkActivityTest, BackToBackRequestsDoNotFlicker) {
  activity_.requestStarted();
  activity_.requestFinished();
  main_.runFor(100ms);
  activity_.requestStarted();
  activity_.requestFinished();
  const auto lastFinished = std::chrono::steady_clock::now();
  ASSERT_TRUE(main_.runUntil([&] { return indicator_.visible() == false; }, 2s));
  const auto changes = indicator_.changes();
  for (std::size_t i = 0; i + 1 < changes.size(); ++i)
    EXPECT_TRUE(changes[i].visible) << "hidden early at change " << i;
  EXPECT_GE(changes.back().at - lastFinished, NetworkActivity::kInvisibilityDelay);
}

// Requests starting and finishing on many threads keep an exact count; the indicator is only touched on
// the main thread and ends hidden.
TEST_F(NetworkActivityTest, CountsRequestsFromManyThreads) {
  std::atomic<bool> done = false;
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        activity_.requestStarted();
        activity_.requestFinished();
      }
    });
  }
  std::thread joiner([&] {
    for (auto& worker : workers)
      worker.join();
    done = true;
  });
  main_.runUntil([&] { return done.load(); }, 20s);
  joiner.join();
  EXPECT_EQ(activity_.count(), 0);
  EXPECT_TRUE(main_.runUntil([&] { return indicator_.visible() == false; }, 2s));
  EXPECT_FALSE(indicator_.calledOffMainThread());
}

// Tasks still queued on the main thread do nothing once the tracker is gone.
TEST(NetworkActivityLifetimeTest, PostedTasksOutliveTheTracker) {
  LoopMainThread main;
  RecordingIndicator indicator(std::this_thread::get_id());
  {
    NetworkActivity activity(main, indicator);
    activity.requestStarted();
    activity.requestFinished();
  }
  main.runFor(250ms);
  EXPECT_TRUE(indicator.changes().empty());
}

}  // namespace
}  // namespace farrowcast
