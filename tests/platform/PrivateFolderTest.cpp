#include "platform/PrivateFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "tests/support/TempDir.h"

namespace farrowcast {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

ino_t inodeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}

class PrivateFolderTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  PrivateFolder folder{dir.path() / "private"};
  fs::path file(const char* name) const { return folder.path() / name; }
};

// A replace puts a new file in place: a reader holding the old one still reads the old bytes, so the
// target was never written in place.
TEST_F(PrivateFolderTest, ReplaceNeverWritesInPlace) {
  ASSERT_FALSE(folder.replaceFile("value", "old"));
  const ino_t before = inodeOf(file("value"));
  std::ifstream reader(file("value"), std::ios::binary);
  ASSERT_FALSE(folder.replaceFile("value", "new and longer"));
  std::ostringstream held;
  held << reader.rdbuf();
  EXPECT_EQ(held.str(), "old");
  EXPECT_NE(inodeOf(file("value")), before);
  EXPECT_EQ(readText(file("value")), "new and longer");
}

// A link planted where the file goes is replaced, not followed: what it pointed at stays as it was.
TEST_F(PrivateFolderTest, ReplaceDoesNotWriteThroughALink) {
  ASSERT_FALSE(folder.prepare());
  const fs::path outside = dir.file("outside");
  std::ofstream(outside) << "untouched";
  fs::create_symlink(outside, file("value"));
  ASSERT_FALSE(folder.replaceFile("value", "new"));
  EXPECT_EQ(readText(outside), "untouched");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file("value"))));
  EXPECT_EQ(readText(file("value")), "new");
}

// Creating only when absent: the second creation finds the first one's file and changes nothing.
TEST_F(PrivateFolderTest, CreateTakesOnlyOnce) {
  ASSERT_FALSE(folder.createFile("value", "first"));
  const auto second = folder.createFile("value", "second");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->kind, StoreError::Kind::AlreadyExists);
  EXPECT_EQ(readText(file("value")), "first");
  for (const auto& entry : fs::directory_iterator(folder.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "left behind: " << entry.path();
}

struct ReadCase {
  const char* name;
  std::function<void(const fs::path& where, const fs::path& outside)> make;
  std::optional<StoreError::Kind> error;  // nothing: the content "text" reads back
};

class PrivateFolderReadTest : public PrivateFolderTest, public ::testing::WithParamInterface<ReadCase> {};

// Only a missing file is NotFound; whatever else stands there and is not a regular file is a failure,
// and a FIFO is refused without waiting for a writer.
TEST_P(PrivateFolderReadTest, TellsMissingFromUnreadable) {
  ASSERT_FALSE(folder.prepare());
  const fs::path outside = dir.file("outside");
  std::ofstream(outside) << "text";
  GetParam().make(file("value"), outside);
  const auto read = folder.readFile("value");
  if (GetParam().error) {
    ASSERT_TRUE(std::holds_alternative<StoreError>(read));
    EXPECT_EQ(std::get<StoreError>(read).kind, *GetParam().error) << std::get<StoreError>(read).reason;
  } else {
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_EQ(std::get<std::string>(read), "text");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Things, PrivateFolderReadTest,
    ::testing::Values(
        ReadCase{"RegularFile", [](const fs::path& w, const fs::path& o) { fs::copy_file(o, w); },
                 std::nullopt},
        ReadCase{"Missing", [](const fs::path&, const fs::path&) {}, StoreError::Kind::NotFound},
        ReadCase{"Folder", [](const fs::path& w, const fs::path&) { fs::create_directory(w); },
                 StoreError::Kind::Failed},
        ReadCase{"Fifo", [](const fs::path& w, const fs::path&) { ASSERT_EQ(::mkfifo(w.c_str(), 0600), 0); },
                 StoreError::Kind::Failed},
        ReadCase{"LinkToAFile", [](const fs::path& w, const fs::path& o) { fs::create_symlink(o, w); },
                 StoreError::Kind::Failed},
        ReadCase{"DanglingLink",
                 [](const fs::path& w, const fs::path& o) { fs::create_symlink(o.string() + ".gone", w); },
                 StoreError::Kind::Failed}),
    [](const auto& row) { return std::string(row.param.name); });

// What others could have placed or changed: a folder or file that is not the user's, or that others can
// write. Such a folder or file is neither read nor written, and what it holds stays as it was.
struct StrangerCase {
  const char* name;
  bool strangeFolder;  // the folder itself, not only the file in it
  std::function<bool(const fs::path& folder, const fs::path& value)> make;  // false: cannot be made here
};

class PrivateFolderStrangerTest : public PrivateFolderTest,
                                  public ::testing::WithParamInterface<StrangerCase> {};

constexpr uid_t kOtherUser = 65534;

bool giveAway(const fs::path& path) {
  return ::lchown(path.c_str(), kOtherUser, kOtherUser) == 0;
}

TEST_P(PrivateFolderStrangerTest, NeitherReadNorWritten) {
  ASSERT_FALSE(folder.replaceFile("value", "kept"));
  if (!GetParam().make(folder.path(), file("value")))
    GTEST_SKIP() << "cannot give a file away without privileges";
  const auto read = folder.readFile("value");
  ASSERT_TRUE(std::holds_alternative<StoreError>(read)) << std::get<std::string>(read);
  EXPECT_EQ(std::get<StoreError>(read).kind, StoreError::Kind::Failed);
  // Replacing puts a file of the user's own in place of a stranger's file, but nothing goes into a
  // stranger's folder.
  if (GetParam().strangeFolder) {
    EXPECT_TRUE(std::holds_alternative<StoreError>(folder.lock("value.lock")));
    EXPECT_TRUE(folder.replaceFile("value", "new"));
    EXPECT_TRUE(folder.createFile("other", "new"));
    EXPECT_TRUE(folder.prepare());
    EXPECT_EQ(readText(file("value")), "kept");
    EXPECT_FALSE(fs::exists(file("other")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Strangers, PrivateFolderStrangerTest,
    ::testing::Values(
        StrangerCase{"FolderOthersCanWrite", true,
                     [](const fs::path& f, const fs::path&) { return ::chmod(f.c_str(), 0777) == 0; }},
        StrangerCase{"FolderGroupCanWrite", true,
                     [](const fs::path& f, const fs::path&) { return ::chmod(f.c_str(), 0770) == 0; }},
        StrangerCase{"FolderOfAnotherUser", true,
                     [](const fs::path& f, const fs::path&) { return giveAway(f); }},
        StrangerCase{"FileOthersCanWrite", false,
                     [](const fs::path&, const fs::path& v) { return ::chmod(v.c_str(), 0666) == 0; }},
        StrangerCase{"FileGroupCanWrite", false,
                     [](const fs::path&, const fs::path& v) { return ::chmod(v.c_str(), 0620) == 0; }},
        StrangerCase{"FileOfAnotherUser", false,
                     [](const fs::path&, const fs::path& v) { return giveAway(v); }}),
    [](const auto& row) { return std::string(row.param.name); });

// A folder of the user's that others cannot write is narrowed to the user alone and used.
TEST_F(PrivateFolderTest, ReadableFolderIsNarrowed) {
  fs::create_directories(folder.path());
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  ASSERT_FALSE(folder.replaceFile("value", "text"));
  EXPECT_EQ(fs::status(folder.path()).permissions() & fs::perms::all, fs::perms::owner_all);
  const auto read = folder.readFile("value");
  ASSERT_TRUE(std::holds_alternative<std::string>(read));
  EXPECT_EQ(std::get<std::string>(read), "text");
}

// The lock keeps a second holder out until the first lets go, across open descriptions as across
// processes.
TEST_F(PrivateFolderTest, LockIsExclusiveUntilReleased) {
  auto first = folder.lock("store.lock");
  ASSERT_TRUE(std::holds_alternative<FileDescriptor>(first));
  const auto busy = folder.lock("store.lock", PrivateFolder::Wait::DontBlock);
  ASSERT_TRUE(std::holds_alternative<StoreError>(busy));
  EXPECT_EQ(std::get<StoreError>(busy).kind, StoreError::Kind::AlreadyExists);
  std::get<FileDescriptor>(first).close();
  EXPECT_TRUE(
      std::holds_alternative<FileDescriptor>(folder.lock("store.lock", PrivateFolder::Wait::DontBlock)));
}

}  // namespace
}  // namespace farrowcast
