/*
 * Tests the on-disk store that keeps an installation's identifier file and record file in one data
 * folder, tied to an application id. Each test builds a fresh store over its own temporary folder
 * and checks results through valueOf and errorKindOf, which read the StoreResult variant. The
 * tests cover a round trip, create-once of the identifier, damaged record and identifier files
 * given as parameter tables, removal of another application's files, and a folder that cannot be
 * created.
 */
#include "push/InstallationStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/RecordingLog.h"
#include "tests/support/TempDir.h"

namespace farrowcast {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every fixture store and every toFileText call here uses kApplication, so files written in these
// tests carry it. kUuid is upper case, while sampleRecord keeps a lower-case form in its values.
constexpr const char* kApplication = "StoreApplicationId000000000000000000000";
constexpr const char* kUuid = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";

// The value read, or nothing.
template <typename T>
std::optional<T> valueOf(const StoreResult<T>& result) {
  if (const auto* value = std::get_if<T>(&result))
    return *value;
  return std::nullopt;
}

// Gives the kind only when the result holds a StoreError, and nothing when it holds a value, so an
// expected nullopt means the read succeeded.
template <typename T>
std::optional<StoreError::Kind> errorKindOf(const StoreResult<T>& result) {
  if (const auto* error = std::get_if<StoreError>(&result))
    return error->kind;
  return std::nullopt;
}

// Members are built in declaration order, so dir and log exist before store, which is given both.
class InstallationStoreTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::RecordingLog log;
  InstallationStore store{dir.path(), kApplication, log};

  void write(const char* name, const std::string& text) {
    // Makes the folder first so a file can be placed before the store has written anything; this
    // does nothing when the folder already exists.
    fs::create_directories(dir.path());
    // Binary mode keeps the bytes exactly as given, with no newline translation.
    std::ofstream(dir.file(name), std::ios::binary) << text;
  }
};

StoredRecord sampleRecord() {
  return StoredRecord{"_Installation",
                      "Gx8bZ2kq",
                      UtcTime(1718452800123ms),
                      UtcTime(1718452800123ms),
                      {{"installationId", "7c9e6679-7425-40de-944b-e07fc1f90ae7"},
                       {"channels", {"marlune"}},
                       {"badge", 3},
                       {"ACL", {{"*", {{"read", true}}}}}}};
}

// What is stored reads back the same, and a rewrite replaces it.
TEST_F(InstallationStoreTest, StoresAndReadsBack) {
  // Before anything is written, both reads report NotFound rather than Damaged.
  EXPECT_EQ(errorKindOf(store.loadRecord()), StoreError::Kind::NotFound);
  EXPECT_EQ(errorKindOf(store.loadInstallationId()), StoreError::Kind::NotFound);
  // The store's write methods return an error only on failure, so ASSERT_FALSE asserts success.
  ASSERT_FALSE(store.storeInstallationId(kUuid));
  ASSERT_FALSE(store.storeRecord(sampleRecord()));
  EXPECT_EQ(valueOf(store.loadInstallationId()), kUuid);
  EXPECT_EQ(valueOf(store.loadRecord()), sampleRecord());

  // Drops objectId and createdAt, then reads back an equal record, which shows that a rewrite
  // replaces the whole file instead of keeping the earlier fields.
  StoredRecord later = sampleRecord();
  later.objectId.reset();
  later.createdAt.reset();
  ASSERT_FALSE(store.storeRecord(later));
  EXPECT_EQ(valueOf(store.loadRecord()), later);
}

// Only the first creation of the identifier file takes; later ones find it there and change nothing.
TEST_F(InstallationStoreTest, IdentifierIsCreatedOnce) {
  ASSERT_FALSE(store.createInstallationId(kUuid));
  // A second create with a different UUID reports AlreadyExists, and the load that follows
  // confirms kUuid is still stored.
  const auto again = store.createInstallationId("00000000-0000-4000-8000-000000000000");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->kind, StoreError::Kind::AlreadyExists);
  EXPECT_EQ(valueOf(store.loadInstallationId()), kUuid);
}

struct DamagedFile {
  std::string name;
  std::string text;
};

// Parses a correctly written file, lets damage change one part, and dumps it again, so each case
// differs from a good file in one respect only.
std::string recordText(const std::function<void(json&)>& damage) {
  json file = json::parse(sampleRecord().toFileText(kApplication));
  damage(file);
  return file.dump();
}

std::vector<DamagedFile> damagedRecordFiles() {
  const std::string whole = sampleRecord().toFileText(kApplication);
  // 200 '[' followed by 200 ']' is valid JSON nested 200 deep, which json::parse accepts here; the
  // test expects the store to read it as Damaged.
  std::string deep(200, '[');
  deep += std::string(200, ']');
  // The "Directory" row's text is never written, because the test makes a folder under the record
  // file's name. "UpdatedAtImpossibleDate" uses 29 February in 2023, which is not a leap year.
  return {
      {"Empty", ""},
      {"Truncated", whole.substr(0, whole.size() / 2)},
      {"NotJson",
       "\x7f"
       "ELF\x01\x02"},
      {"Null", "null"},
      {"List", "[1,2,3]"},
      {"ValuesNotDictionary", recordText([](json& f) { f["values"] = "x"; })},
      {"ValuesMissing", recordText([](json& f) { f.erase("values"); })},
      {"ObjectIdNumber", recordText([](json& f) { f["objectId"] = 42; })},
      {"ObjectIdEmpty", recordText([](json& f) { f["objectId"] = ""; })},
      {"CreatedAtNotATime", recordText([](json& f) { f["createdAt"] = "yesterday"; })},
      {"UpdatedAtImpossibleDate", recordText([](json& f) { f["updatedAt"] = "2023-02-29T10:00:00.000Z"; })},
      {"OtherClass", recordText([](json& f) { f["className"] = "Episode"; })},
      {"ClassMissing", recordText([](json& f) { f.erase("className"); })},
      {"OtherApplication", recordText([](json& f) { f["applicationId"] = "Other"; })},
      {"ApplicationNotText", recordText([](json& f) { f["applicationId"] = 7; })},
      {"NestedTooDeep", recordText([&](json& f) { f["values"]["deep"] = json::parse(deep); })},
      {"Directory", ""},
  };
}

class DamagedRecordFileTest : public InstallationStoreTest,
                              public ::testing::WithParamInterface<DamagedFile> {};

// A damaged, truncated or wrong-shaped record file reads as damaged: nothing stored. A folder in its
// place is not a file the store wrote and cannot be read: a failure.
TEST_P(DamagedRecordFileTest, ReadsAsNothingStored) {
  if (GetParam().name == "Directory")
    fs::create_directories(dir.file(InstallationStore::kRecordFileName));
  else
    write(InstallationStore::kRecordFileName, GetParam().text);
  EXPECT_EQ(errorKindOf(store.loadRecord()),
            GetParam().name == "Directory" ? StoreError::Kind::Failed : StoreError::Kind::Damaged);
}

// Each row's name becomes the gtest test name, so names must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, DamagedRecordFileTest, ::testing::ValuesIn(damagedRecordFiles()),
                         [](const auto& row) { return row.param.name; });

struct IdentifierFile {
  std::string name;
  std::string text;
  bool readable;
};

class IdentifierFileTest : public InstallationStoreTest,
                           public ::testing::WithParamInterface<IdentifierFile> {};

// Only a UUID written under this application reads back; anything else is nothing stored.
TEST_P(IdentifierFileTest, ReadsOnlyAUuidOfThisApplication) {
  write(InstallationStore::kIdentifierFileName, GetParam().text);
  // A readable row expects no error kind, that is, a value.
  EXPECT_EQ(errorKindOf(store.loadInstallationId()),
            GetParam().readable ? std::nullopt : std::optional(StoreError::Kind::Damaged));
}

// Built with the store's own formatter; the "Truncated" row keeps only its first 40 characters.
const std::string kGood = InstallationStore::installationIdFileText(kUuid, kApplication);

// "UuidWithoutHyphens" has 36 characters (32 hex digits plus four zeros), the same length as a
// hyphenated UUID, so length alone does not let it pass. "IdentifierNumber" has the right
// applicationId and only a wrongly typed identifier.
INSTANTIATE_TEST_SUITE_P(
    Files, IdentifierFileTest,
    ::testing::Values(
        IdentifierFile{"Written", kGood, true},
        IdentifierFile{
            "LowerCaseUuid",
            InstallationStore::installationIdFileText("7c9e6679-7425-40de-944b-e07fc1f90ae7", kApplication),
            true},
        IdentifierFile{"Empty", "", false}, IdentifierFile{"Truncated", kGood.substr(0, 40), false},
        IdentifierFile{"NotAUuid", InstallationStore::installationIdFileText("hello", kApplication), false},
        IdentifierFile{
            "UuidWithoutHyphens",
            InstallationStore::installationIdFileText("7C9E6679742540DE944BE07FC1F90AE70000", kApplication),
            false},
        IdentifierFile{"IdentifierNumber",
                       R"({"applicationId":"StoreApplicationId000000000000000000000","installationId":7})",
                       false},
        IdentifierFile{"OtherApplication", InstallationStore::installationIdFileText(kUuid, "Other"), false},
        IdentifierFile{"PlainText", kUuid, false}),
    [](const auto& row) { return row.param.name; });

// Files of another application go, both together; files of this one and damaged ones stay.
TEST_F(InstallationStoreTest, DiscardsOnlyAnotherApplicationsFiles) {
  // Return values are ignored here; a store that discards for its own application must keep the
  // record.
  store.storeInstallationId(kUuid);
  store.storeRecord(sampleRecord());
  store.discardIfWrittenForAnotherApplication();
  EXPECT_TRUE(valueOf(store.loadRecord()));

  // Opens the same folder under the application "Other", and makes the identifier file unreadable
  // first.
  InstallationStore other(dir.path(), "Other", log);
  write(InstallationStore::kIdentifierFileName, "{damaged");
  other.discardIfWrittenForAnotherApplication();
  EXPECT_FALSE(fs::exists(dir.file(InstallationStore::kRecordFileName)));
}

// A folder that cannot be made fails the write with a log line instead of throwing.
TEST_F(InstallationStoreTest, UnwritableFolderFailsQuietly) {
  write("blocker", "a file where the folder should be");
  // "blocker" is a regular file, so "blocker/backend" cannot be created as a folder.
  InstallationStore blocked(dir.file("blocker") / "backend", kApplication, log);
  EXPECT_TRUE(blocked.storeRecord(sampleRecord()));
  // Exactly one log line is expected for the single failed write.
  EXPECT_EQ(log.linesStartingWith("Could not store installation.json").size(), 1u);
}

}  // namespace
}  // namespace farrowcast
