#include "push/BackendClient.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/LoopMainThread.h"
#include "push/InstallationSaver.h"
#include "push/InternalInconsistency.h"
#include "tests/push/InstallationTestPlatform.h"
#include "tests/push/SaveTestSupport.h"

namespace farrowcast {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const std::vector<std::uint8_t> kToken{0x0A, 0xFF, 0x10};

std::string readText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

unsigned modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// One launch of the app: its own services and client over the shared data folder.
struct Launch {
  explicit Launch(const fs::path& folder, const char* applicationId = test::kApplicationId)
      : platform(folder), client(platform.clientServices()) {
    client.configure(applicationId, test::kClientKey);
  }

  // What the app does when the system hands over the device token.
  std::shared_ptr<InstallationRecord> registerToken() {
    auto record = client.currentInstallation();
    record->setDeviceTokenFromData(kToken);
    record->setChannels({"marlune"});
    return record;
  }

  // A save the backend accepted, stored as after every save attempt.
  void saveSucceeded(const std::shared_ptr<InstallationRecord>& record) {
    saveAnswered(record, test::created("Gx8bZ2kq"));
  }

  void saveFailed(const std::shared_ptr<InstallationRecord>& record) {
    saveAnswered(record, test::failedWith(BackendError::kConnectionFailed));
  }

  void saveAnswered(const std::shared_ptr<InstallationRecord>& record, const CommandOutcome& answer) {
    InstallationSaver saver(client, runner, main);
    bool ended = false;
    const std::size_t index = runner.count();
    saver.saveInBackground(record, [&](bool, const auto&) { ended = true; });
    ASSERT_TRUE(runner.waitFor(index));
    runner.answer(index, answer);
    ASSERT_TRUE(main.runUntil([&] { return ended; }, std::chrono::seconds(10)));
  }

  test::InstallationTestPlatform platform;
  BackendClient client;
  test::ScriptedRunner runner;
  LoopMainThread main;
};

class BackendClientTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::ScopedTimeZone zone{"Europe/Paris"};
  fs::path storeFolder() const { return dir.path() / "backend"; }
  fs::path identifierFile() const { return storeFolder() / InstallationStore::kIdentifierFileName; }
  fs::path recordFile() const { return storeFolder() / InstallationStore::kRecordFileName; }
};

// Before configure the client refuses to hand out the installation.
TEST_F(BackendClientTest, RefusesBeforeConfigure) {
  test::InstallationTestPlatform platform(dir.path());
  BackendClient client(platform.clientServices());
  try {
    client.currentInstallation();
    FAIL() << "not refused";
  } catch (const InternalInconsistency& error) {
    EXPECT_NE(std::string(error.what())
                  .find("must first be configured with the application identifier and client key"),
              std::string::npos);
  }
  EXPECT_THROW(client.installationIdentifier(), InternalInconsistency);
  EXPECT_FALSE(fs::exists(storeFolder()));
}

// First launch: a new record for a fresh identifier, stored upper case as made and carried lower case.
TEST_F(BackendClientTest, FirstLaunchMakesANewRecord) {
  Launch launch(dir.path());
  const auto record = launch.registerToken();
  EXPECT_EQ(launch.client.currentInstallation(), record);

  const std::string identifier = launch.client.installationIdentifier().value();
  EXPECT_TRUE(std::regex_match(identifier, std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")))
      << identifier;
  std::string lower = identifier;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });

  EXPECT_TRUE(record->isNew());
  EXPECT_FALSE(record->objectId());
  EXPECT_EQ(record->currentValues(), json({{"deviceType", "ios"},
                                           {"installationId", lower},
                                           {"deviceToken", "0aff10"},
                                           {"channels", {"marlune"}}}));
  EXPECT_EQ(json::parse(readText(identifierFile()))["installationId"], identifier);
}

// Second launch after a successful save: the stored record is current, with its identifier; the same
// token and channels set again are still changes, and nothing automatic changed.
TEST_F(BackendClientTest, SecondLaunchContinuesTheStoredRecord) {
  std::string installationId;
  {
    Launch first(dir.path());
    auto record = first.registerToken();
    first.saveSucceeded(record);
    installationId = record->objectForKey("installationId")->get<std::string>();
  }
  Launch second(dir.path());
  const auto record = second.registerToken();
  EXPECT_FALSE(record->isNew());
  EXPECT_EQ(record->objectId(), "Gx8bZ2kq");
  EXPECT_EQ(record->objectForKey("installationId"), json(installationId));
  record->refreshAutomaticFields();
  const ChangeSet changes = record->pendingChangeSets().back();
  EXPECT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes.find("deviceToken")->value(), json("0aff10"));
  EXPECT_EQ(changes.find("channels")->value(), json({"marlune"}));
}

// The icon badge changed between launches (an incoming push): the next refresh records the new number.
TEST_F(BackendClientTest, BadgeChangedBetweenLaunchesIsRecorded) {
  {
    Launch first(dir.path());
    first.saveSucceeded(first.registerToken());
    first.platform.badge.setBadgeNumber(6);
  }
  Launch second(dir.path());
  const auto record = second.client.currentInstallation();
  record->refreshAutomaticFields();
  const ChangeSet changes = record->pendingChangeSets().back();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes.find("badge")->value(), json(6));
}

// A record that was never saved, or whose identifier storage was lost, gives way to a new record that
// keeps the old device token.
TEST_F(BackendClientTest, NewRecordWhenIdentifierAndRecordDisagree) {
  std::string oldInstallationId;
  {
    Launch first(dir.path());
    auto record = first.registerToken();
    first.saveSucceeded(record);
    oldInstallationId = record->objectForKey("installationId")->get<std::string>();
  }
  fs::remove(identifierFile());
  Launch second(dir.path());
  const auto record = second.client.currentInstallation();
  EXPECT_TRUE(record->isNew());
  EXPECT_FALSE(record->objectId());
  EXPECT_NE(record->objectForKey("installationId")->get<std::string>(), oldInstallationId);
  EXPECT_EQ(record->objectForKey("deviceToken"), json("0aff10"));
  EXPECT_EQ(record->objectForKey("deviceType"), json("ios"));
}

// A first save that failed stores no confirmed identifier: the next launch makes a new record again.
TEST_F(BackendClientTest, FailedFirstSaveCreatesAgainNextLaunch) {
  {
    Launch first(dir.path());
    first.saveFailed(first.registerToken());
  }
  const json stored = json::parse(readText(recordFile()));
  EXPECT_FALSE(stored.contains("objectId"));
  EXPECT_EQ(stored["values"], json::object());

  Launch second(dir.path());
  const auto record = second.client.currentInstallation();
  EXPECT_TRUE(record->isNew());
  EXPECT_FALSE(record->objectForKey("deviceToken")) << "the token was never confirmed";
}

// Configured with another application identifier, the client discards the stored identifier and record.
TEST_F(BackendClientTest, AnotherApplicationDiscardsStoredData) {
  std::string oldIdentifier;
  {
    Launch first(dir.path());
    first.saveSucceeded(first.registerToken());
    oldIdentifier = first.client.installationIdentifier().value();
  }
  Launch other(dir.path(), "OtherApplicationId0000000000000000000000");
  EXPECT_FALSE(fs::exists(recordFile()));
  const auto record = other.client.currentInstallation();
  EXPECT_TRUE(record->isNew());
  EXPECT_FALSE(record->objectForKey("deviceToken"));
  EXPECT_NE(other.client.installationIdentifier(), oldIdentifier);
  EXPECT_EQ(json::parse(readText(identifierFile()))["applicationId"],
            "OtherApplicationId0000000000000000000000");
}

// The client's files are the user's alone and the folder is marked to be left out of backups.
TEST_F(BackendClientTest, FilesArePrivateAndTagged) {
  Launch launch(dir.path());
  launch.saveSucceeded(launch.registerToken());
  EXPECT_EQ(modeOf(storeFolder()), 0700u);
  EXPECT_EQ(modeOf(identifierFile()), 0600u);
  EXPECT_EQ(modeOf(recordFile()), 0600u);
  EXPECT_TRUE(
      readText(storeFolder() / "CACHEDIR.TAG").starts_with("Signature: 8a477f597d28d172789f06886806bc55"));
  for (const auto& entry : fs::directory_iterator(storeFolder()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("."))
        << "temporary file left: " << entry.path();
}

// A damaged identifier file reads as nothing stored: a new identifier replaces it.
TEST_F(BackendClientTest, DamagedIdentifierIsReplaced) {
  fs::create_directories(storeFolder());
  std::ofstream(identifierFile()) << "{\"applicationId\":\"" << test::kApplicationId
                                  << "\",\"installationId\":\"12";
  Launch launch(dir.path());
  const std::string identifier = launch.client.installationIdentifier().value();
  EXPECT_TRUE(InstallationStore::isUuid(identifier));
  EXPECT_EQ(json::parse(readText(identifierFile()))["installationId"], identifier);
}

// What stands where a file of the store goes, made by the test.
struct InTheWay {
  const char* name;
  std::function<void(const fs::path& where, const fs::path& folder)> make;
};

const InTheWay kInTheWay[] = {
    {"folder", [](const fs::path& where, const fs::path&) { fs::create_directories(where); }},
    {"fifo", [](const fs::path& where, const fs::path&) { ASSERT_EQ(::mkfifo(where.c_str(), 0600), 0); }},
    {"linkToAGoodFile",
     [](const fs::path& where, const fs::path& folder) {
       // A copy of this application's files elsewhere, linked in: the store follows no link.
       const fs::path elsewhere = folder / "elsewhere";
       fs::create_directories(elsewhere);
       std::ofstream(elsewhere / "file") << "{\"applicationId\":\"" << test::kApplicationId
                                         << "\",\"installationId\":\"7C9E6679-7425-40DE-944B-E07FC1F90AE7\"}";
       fs::create_symlink(elsewhere / "file", where);
     }},
};

struct UnreadableCase {
  const char* fileName;
  const char* logLine;
  InTheWay inTheWay;
};

class UnreadableStoreTest : public BackendClientTest, public ::testing::WithParamInterface<UnreadableCase> {};

// A file of the store that is there but cannot be read is not taken for a missing one: the launch makes
// no record (so nothing is registered), logs why, and leaves the files as they were; nor does it wait on
// a FIFO.
TEST_P(UnreadableStoreTest, FailsTheLaunchAndLeavesTheFiles) {
  fs::create_directories(storeFolder());
  const fs::path where = storeFolder() / GetParam().fileName;
  GetParam().inTheWay.make(where, dir.path());
  const auto typeBefore = fs::symlink_status(where).type();
  Launch launch(dir.path());

  EXPECT_EQ(launch.client.currentInstallation(), nullptr);
  EXPECT_EQ(launch.platform.log.linesStartingWith(GetParam().logLine).size(), 1u)
      << ::testing::PrintToString(launch.platform.log.lines());
  EXPECT_EQ(fs::symlink_status(where).type(), typeBefore);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(storeFolder()))
    names.insert(entry.path().filename().string());
  EXPECT_FALSE(names.contains(GetParam().fileName == std::string(InstallationStore::kRecordFileName)
                                  ? InstallationStore::kIdentifierFileName
                                  : InstallationStore::kRecordFileName));
}

std::vector<UnreadableCase> unreadableCases() {
  std::vector<UnreadableCase> cases;
  for (const auto& way : kInTheWay) {
    cases.push_back(
        {InstallationStore::kIdentifierFileName, "Could not read the installation identifier", way});
    cases.push_back({InstallationStore::kRecordFileName, "Could not read the stored installation", way});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableStoreTest, ::testing::ValuesIn(unreadableCases()),
                         [](const auto& row) {
                           return std::string(row.param.fileName ==
                                                      std::string(InstallationStore::kRecordFileName)
                                                  ? "record_"
                                                  : "identifier_") +
                                  row.param.inTheWay.name;
                         });

// While set, no file can grow (writes fail with EFBIG), as on a full disk.
class NoRoomForFiles final {
 public:
  NoRoomForFiles() {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit none = old_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoRoomForFiles() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldSignal_);
  }
  NoRoomForFiles(const NoRoomForFiles&) = delete;
  NoRoomForFiles& operator=(const NoRoomForFiles&) = delete;

 private:
  rlimit old_{};
  sighandler_t oldSignal_{};
};

// A new identifier that cannot be stored is not used: no record is made for it, so no backend object;
// once the disk has room again the launch makes and keeps one.
TEST_F(BackendClientTest, IdentifierThatCannotBeKeptMakesNoRecord) {
  Launch launch(dir.path());
  ASSERT_FALSE(PrivateFolder(storeFolder()).prepare());
  {
    NoRoomForFiles full;
    EXPECT_EQ(launch.client.currentInstallation(), nullptr);
    EXPECT_FALSE(launch.client.installationIdentifier());
  }
  EXPECT_FALSE(launch.platform.log.linesStartingWith("Could not store installation-id.json").empty());
  EXPECT_FALSE(fs::exists(identifierFile()));

  const auto record = launch.client.currentInstallation();
  ASSERT_NE(record, nullptr);
  std::string lower = launch.client.installationIdentifier().value();
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_EQ(record->objectForKey("installationId"), lower);
  EXPECT_EQ(json::parse(readText(identifierFile()))["installationId"],
            launch.client.installationIdentifier());
}

// Launches that start together over one folder agree on one identifier, the one stored.
TEST_F(BackendClientTest, ConcurrentLaunchesShareOneIdentifier) {
  constexpr int kLaunches = 8;
  std::vector<std::unique_ptr<Launch>> launches;
  for (int i = 0; i < kLaunches; ++i)
    launches.push_back(std::make_unique<Launch>(dir.path()));
  std::vector<std::optional<std::string>> identifiers(kLaunches);
  std::vector<std::thread> threads;
  for (int i = 0; i < kLaunches; ++i)
    threads.emplace_back([&, i] { identifiers[i] = launches[i]->client.installationIdentifier(); });
  for (auto& thread : threads)
    thread.join();
  const std::set<std::optional<std::string>> distinct(identifiers.begin(), identifiers.end());
  ASSERT_EQ(distinct.size(), 1u);
  ASSERT_TRUE(identifiers.front());
  EXPECT_EQ(json::parse(readText(identifierFile()))["installationId"], *identifiers.front());
}

}  // namespace
}  // namespace farrowcast
