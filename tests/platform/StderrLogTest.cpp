#include "platform/StderrLog.h"

#include <gtest/gtest.h>

namespace farrowcast {
namespace {

// A message that ends in a line feed is not given a second one; others get exactly one.
TEST(StderrLogTest, EndsEveryLineWithOneLineFeed) {
  EXPECT_EQ(StderrLog::formatLine("p[1]", "Did finish refresh\n"), "p[1] Did finish refresh\n");
  EXPECT_EQ(StderrLog::formatLine("p[1]", "Pressed play"), "p[1] Pressed play\n");
}

}  // namespace
}  // namespace farrowcast
