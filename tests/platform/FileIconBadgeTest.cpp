#include "platform/FileIconBadge.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "tests/support/RecordingLog.h"
#include "tests/support/TempDir.h"

namespace farrowcast {
namespace {

class FileIconBadgeTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::RecordingLog log;
};

// The number survives into the next process; the file is the user's alone.
TEST_F(FileIconBadgeTest, KeepsTheNumberAcrossInstances) {
  FileIconBadge(PrivateFolder(dir.path()), log).setBadgeNumber(12);
  EXPECT_EQ(FileIconBadge(PrivateFolder(dir.path()), log).badgeNumber(), 12);
  struct stat info {};
  ASSERT_EQ(::stat(dir.file(FileIconBadge::kFileName).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(log.lines().empty());
}

// A missing or damaged file counts as no badge.
TEST_F(FileIconBadgeTest, DamagedFileReadsAsZero) {
  EXPECT_EQ(FileIconBadge(PrivateFolder(dir.path()), log).badgeNumber(), 0);
  for (const char* text : {"", "twelve", "-4\n", "99999999999999999999999", "7x"}) {
    std::ofstream(dir.file(FileIconBadge::kFileName)) << text;
    EXPECT_EQ(FileIconBadge(PrivateFolder(dir.path()), log).badgeNumber(), 0) << text;
  }
}

}  // namespace
}  // namespace farrowcast
