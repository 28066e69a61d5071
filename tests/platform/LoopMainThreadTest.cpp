#include "platform/LoopMainThread.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace farrowcast {
namespace {

using namespace std::chrono_literals;

// Tasks run in due order, and a later-posted task with a shorter delay runs first.
TEST(LoopMainThreadTest, RunsTasksInDueOrder) {
  LoopMainThread main;
  std::vector<int> order;
  main.postAfter(40ms, [&] { order.push_back(3); });
  main.post([&] { order.push_back(1); });
  main.postAfter(10ms, [&] { order.push_back(2); });
  ASSERT_TRUE(main.runUntil([&] { return order.size() == 3; }, 2s));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// Work posted from other threads runs on the thread that drives the loop.
TEST(LoopMainThreadTest, RunsPostsFromOtherThreadsOnTheLoopThread) {
  LoopMainThread main;
  std::thread::id ranOn;
  std::thread poster([&] { main.post([&] { ranOn = std::this_thread::get_id(); }); });
  ASSERT_TRUE(main.runUntil([&] { return ranOn != std::thread::id(); }, 2s));
  poster.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// A delayed task is not run before it is due.
TEST(LoopMainThreadTest, KeepsDelayedTaskUntilDue) {
  LoopMainThread main;
  bool ran = false;
  main.postAfter(10s, [&] { ran = true; });
  EXPECT_EQ(main.runPending(), 0);
  EXPECT_FALSE(main.runUntil([&] { return ran; }, 30ms));
}

}  // namespace
}  // namespace farrowcast
