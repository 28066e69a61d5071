#include "push/SaveQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace farrowcast {
namespace {

using Done = SaveQueue::Done;

// Each save waits for the one requested before it; the first goes at once.
TEST(SaveQueueTest, SavesGoInRequestOrder) {
  SaveQueue queue;
  std::vector<std::string> started;
  auto first = queue.enqueue();
  auto second = queue.enqueue();
  first.predecessor.then([&](const Done&) { started.push_back("first"); });
  second.predecessor.then([&](const Done&) { started.push_back("second"); });
  EXPECT_EQ(started, std::vector<std::string>{"first"});
  first.finished.resolve(Done{});
  EXPECT_EQ(started, (std::vector<std::string>{"first", "second"}));
}

// A save that finishes at request time, ahead of its predecessor, does not let the next save overtake
// the predecessor.
TEST(SaveQueueTest, NextWaitsForEveryEarlierSave) {
  SaveQueue queue;
  int ran = 0;
  auto first = queue.enqueue([&] { ++ran; });
  auto second = queue.enqueue([&] { ++ran; });
  second.finished.resolve(Done{});  // nothing to send
  auto third = queue.enqueue();
  EXPECT_EQ(ran, 2);
  EXPECT_FALSE(third.predecessor.isResolved());
  first.finished.resolve(Done{});
  EXPECT_TRUE(third.predecessor.isResolved());
}

}  // namespace
}  // namespace farrowcast
