#include "push/BackendClient.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "push/InternalInconsistency.h"
#include "tests/push/InstallationTestPlatform.h"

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
  void saveSucceeded(InstallationRecord& record) {
    record.refreshAutomaticFields();
    record.takeChangesForSave();
    record.confirmFirstChangeSet();
    record.setObjectId("Gx8bZ2kq");
    record.clearNewFlag();
    client.storeInstallation(record);
  }

  void saveFailed(InstallationRecord& record) {
    record.refreshAutomaticFields();
    record.takeChangesForSave();
    record.returnFirstChangeSet();
    client.storeInstallation(record);
  }

  test::InstallationTestPlatform platform;
  BackendClient client;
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

  const std::string identifier = launch.client.installationIdentifier();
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
    first.saveSucceeded(*record);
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
    first.saveSucceeded(*first.registerToken());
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
    first.saveSucceeded(*record);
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
    first.saveFailed(*first.registerToken());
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
    first.saveSucceeded(*first.registerToken());
    oldIdentifier = first.client.installationIdentifier();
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
  launch.saveSucceeded(*launch.registerToken());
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
  const std::string identifier = launch.client.installationIdentifier();
  EXPECT_TRUE(InstallationStore::isUuid(identifier));
  EXPECT_EQ(json::parse(readText(identifierFile()))["installationId"], identifier);
}

}  // namespace
}  // namespace farrowcast
