#include "platform/WorkQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace farrowcast {
namespace {

using namespace std::chrono_literals;

// Asynchronous items that stay running until the test finishes them, and a record of start order.
class WorkQueueTest : public ::testing::Test {
 protected:
  WorkQueue::ItemId addHeld(const std::string& name, std::optional<WorkQueue::ItemId> after = std::nullopt) {
    return queue_.addAsync(
        [this, name](WorkQueue::Done done) {
          std::lock_guard lock(mutex_);
          started_.push_back(name);
          held_[name] = std::move(done);
          changed_.notify_all();
        },
        after);
  }

  // Waits until the item has started, then lets it finish.
  void finish(const std::string& name) {
    WorkQueue::Done done;
    {
      std::unique_lock lock(mutex_);
      if (!changed_.wait_for(lock, 5s, [&] { return held_.contains(name); })) {
        ADD_FAILURE() << name << " never started";
        return;
      }
      done = std::move(held_.at(name));
      held_.erase(name);
    }
    done();
  }

  // The start order once that many have started (fails rather than hangs). Items that start together
  // race to record themselves, so the first `together` names are given sorted.
  std::vector<std::string> startedOnce(std::size_t count, std::size_t together = 3) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 5s, [&] { return started_.size() >= count; });
    auto started = started_;
    std::sort(started.begin(), started.begin() + std::min(together, started.size()));
    return started;
  }

  // Gives the workers a chance to start something they should not.
  std::vector<std::string> startedAfterSettling() {
    std::this_thread::sleep_for(30ms);
    std::lock_guard lock(mutex_);
    return started_;
  }

  WorkQueue queue_{3};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> started_;
  std::map<std::string, WorkQueue::Done> held_;
};

using Names = std::vector<std::string>;

// At most three items run at once; the rest start in the order they were added as places free up.
TEST_F(WorkQueueTest, RunsAtMostThreeAtOnceInOrder) {
  for (const char* name : {"a", "b", "c", "d", "e"})
    addHeld(name);
  EXPECT_EQ(startedOnce(3), (Names{"a", "b", "c"}));
  EXPECT_EQ(startedAfterSettling().size(), 3u);
  finish("b");
  EXPECT_EQ(startedOnce(4), (Names{"a", "b", "c", "d"}));
  finish("a");
  EXPECT_EQ(startedOnce(5), (Names{"a", "b", "c", "d", "e"}));
  for (const char* name : {"c", "d", "e"})
    finish(name);
}

// An item waits for its predecessor while later ready items go ahead, and then takes the next free place
// before items added after it: the handling of a reply runs before later requests.
TEST_F(WorkQueueTest, DependentItemWaitsForItsPredecessor) {
  for (const char* tag : {"1", "2", "3", "4"}) {
    const auto request = addHeld(std::string("request") + tag);
    addHeld(std::string("handle") + tag, request);
  }
  EXPECT_EQ(startedOnce(3), (Names{"request1", "request2", "request3"}));
  EXPECT_EQ(startedAfterSettling().size(), 3u);
  finish("request2");
  EXPECT_EQ(startedOnce(4), (Names{"request1", "request2", "request3", "handle2"}));
  finish("handle2");
  EXPECT_EQ(startedOnce(5), (Names{"request1", "request2", "request3", "handle2", "request4"}));
  for (const char* name : {"request1", "handle1", "request3", "request4", "handle3", "handle4"})
    finish(name);
  EXPECT_EQ(startedOnce(8).size(), 8u);
}

// Stopping drops what has not started; a done function called afterwards is harmless, and later
// additions are ignored.
TEST_F(WorkQueueTest, StopDropsWaitingItems) {
  for (const char* name : {"a", "b", "c", "d"})
    addHeld(name);
  startedOnce(3);
  queue_.stop();
  finish("a");
  std::atomic<bool> ran = false;
  queue_.add([&] { ran = true; });
  // The first three started together, in no fixed order; what matters is that "d" never did.
  auto started = startedAfterSettling();
  std::sort(started.begin(), started.end());
  EXPECT_EQ(started, (Names{"a", "b", "c"}));
  EXPECT_FALSE(ran);
}

// Items added from many threads at once all run, never more than three at a time.
TEST(WorkQueueStressTest, ManyProducersNeverExceedThreeRunning) {
  std::atomic<int> running = 0;
  std::atomic<int> most = 0;
  std::atomic<int> finished = 0;
  constexpr int kProducers = 4;
  constexpr int kItemsEach = 200;
  {
    WorkQueue queue(3);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
      producers.emplace_back([&] {
        std::optional<WorkQueue::ItemId> previous;
        for (int i = 0; i < kItemsEach; ++i) {
          const auto work = [&] {
            const int now = ++running;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::yield();
            --running;
            ++finished;
          };
          // Every other item waits for the one before it, like a reply behind its request.
          previous = queue.add(work, i % 2 ? previous : std::nullopt);
        }
      });
    }
    for (auto& producer : producers)
      producer.join();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (finished < kProducers * kItemsEach && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(finished, kProducers * kItemsEach);
  EXPECT_LE(most, 3);
}

}  // namespace
}  // namespace farrowcast
