#include "push/InstallationSaver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/LoopMainThread.h"
#include "tests/push/InstallationTestPlatform.h"
#include "tests/push/SaveTestSupport.h"

namespace farrowcast {
namespace {

using nlohmann::json;
using test::created;
using test::failedWith;
using test::replyWith;
using test::updated;
using namespace std::chrono_literals;

const std::vector<std::uint8_t> kToken{0x0A, 0xFF, 0x10};
const std::set<std::string> kTenFields{
    "deviceType", "installationId", "deviceToken", "channels",      "timeZone",
    "badge",      "appName",        "appVersion",  "appIdentifier", "farrowcastBackendVersion"};

std::set<std::string> keysOf(const json& object) {
  std::set<std::string> keys;
  for (const auto& item : object.items())
    keys.insert(item.key());
  return keys;
}

UtcTime at(const char* text) {
  return *parseUtcTime(text, UtcTimeForm::kMilliseconds);
}

// What the completion of one save was called with.
struct Outcome {
  int calls = 0;
  bool succeeded = false;
  std::optional<BackendError> error;
  std::thread::id thread;
};

// One launch of the app over the shared data folder: its services, client and saver.
struct Launch {
  Launch(const std::filesystem::path& folder, CommandRunner& runner, MainThread& main,
         AppInformation information = test::testAppInformation())
      : platform(folder, std::move(information)), client(platform.clientServices()) {
    client.configure(test::kApplicationId, test::kClientKey);
    saver = std::make_unique<InstallationSaver>(client, runner, main);
  }

  // What the app does when the system hands over the device token.
  std::shared_ptr<InstallationRecord> registerToken() {
    auto record = client.currentInstallation();
    record->setDeviceTokenFromData(kToken);
    record->setChannels({"marlune"});
    return record;
  }

  test::InstallationTestPlatform platform;
  BackendClient client;
  std::unique_ptr<InstallationSaver> saver;
};

class InstallationSaverTest : public ::testing::Test {
 protected:
  std::unique_ptr<Launch> launch(AppInformation information = test::testAppInformation()) {
    return std::make_unique<Launch>(dir.path(), runner, main, std::move(information));
  }

  std::shared_ptr<Outcome> save(Launch& app, const std::shared_ptr<InstallationRecord>& record) {
    auto outcome = std::make_shared<Outcome>();
    app.saver->saveInBackground(record, [outcome](bool succeeded, const std::optional<BackendError>& error) {
      ++outcome->calls;
      outcome->succeeded = succeeded;
      outcome->error = error;
      outcome->thread = std::this_thread::get_id();
    });
    return outcome;
  }

  bool ended(const std::shared_ptr<Outcome>& outcome) {
    return main.runUntil([&] { return outcome->calls > 0; }, 10s);
  }

  BackendCommand sent(std::size_t index) {
    auto command = runner.waitFor(index);
    if (!command)
      throw std::runtime_error("no command " + std::to_string(index) + " was sent");
    return *command;
  }

  // A first launch whose save the backend accepted with the identifier.
  void firstLaunchSaved(const std::string& objectId) {
    auto app = launch();
    const std::size_t index = runner.count();
    const auto outcome = save(*app, app->registerToken());
    sent(index);
    runner.answer(index, created(objectId));
    ASSERT_TRUE(ended(outcome));
  }

  test::TempDir dir;
  test::ScopedTimeZone zone{"Europe/Paris"};
  LoopMainThread main;
  test::ScriptedRunner runner;
};

// The first launch creates the record with exactly the ten fields, off the caller's thread, and reports on
// the main thread only after the reply.
TEST_F(InstallationSaverTest, FirstSaveCreatesWithTheTenFields) {
  auto app = launch();
  const auto record = app->registerToken();
  const auto outcome = save(*app, record);
  const BackendCommand command = sent(0);

  EXPECT_NE(runner.senderOf(0), std::this_thread::get_id());
  EXPECT_EQ(command.operation(), "create");
  EXPECT_EQ(keysOf(command.params()), (std::set<std::string>{"classname", "data", "uuid"}));
  EXPECT_EQ(command.params()["classname"], "_Installation");
  const json& data = command.params()["data"];
  EXPECT_EQ(keysOf(data), kTenFields);
  std::string identifier = app->client.installationIdentifier().value();
  std::transform(identifier.begin(), identifier.end(), identifier.begin(), ::tolower);
  EXPECT_EQ(data["installationId"], identifier);
  EXPECT_EQ(data["deviceType"], "ios");
  EXPECT_EQ(data["deviceToken"], "0aff10");
  EXPECT_EQ(data["channels"], json::array({"marlune"}));
  EXPECT_EQ(data["timeZone"], "Europe/Paris");
  EXPECT_TRUE(data["badge"].is_number_integer());
  EXPECT_EQ(data["appName"], "Farrowcast");
  EXPECT_EQ(data["appVersion"], "0.1.0");
  EXPECT_EQ(data["appIdentifier"], "org.farrowcast.Farrowcast");
  EXPECT_EQ(data["farrowcastBackendVersion"], "1.2.19");

  main.runPending();
  EXPECT_EQ(outcome->calls, 0);
  runner.answer(0, created("Gx8bZ2kq"));
  ASSERT_TRUE(ended(outcome));
  main.runPending();
  EXPECT_EQ(outcome->calls, 1);
  EXPECT_TRUE(outcome->succeeded);
  EXPECT_FALSE(outcome->error);
  EXPECT_EQ(outcome->thread, std::this_thread::get_id());
}

struct ReplyCase {
  const char* name;
  json result;
  const char* objectId;
  std::optional<UtcTime> createdAt;
  std::optional<UtcTime> updatedAt;
};

class SaveReplyTest : public InstallationSaverTest, public ::testing::WithParamInterface<ReplyCase> {};

// A success reply gives the record its identifier and times in either shape, clears the new flag, and the
// stored record carries them into the next launch.
TEST_P(SaveReplyTest, MergesTheReplyAndStoresIt) {
  const ReplyCase& row = GetParam();
  {
    auto app = launch();
    const auto record = app->registerToken();
    const auto outcome = save(*app, record);
    sent(0);
    runner.answer(0, replyWith(row.result));
    ASSERT_TRUE(ended(outcome));
    EXPECT_TRUE(outcome->succeeded);
    EXPECT_EQ(record->objectId(), row.objectId);
    EXPECT_EQ(record->createdAt(), row.createdAt);
    EXPECT_EQ(record->updatedAt(), row.updatedAt);
    EXPECT_FALSE(record->isNew());
    EXPECT_EQ(record->confirmedValues(), record->currentValues());
  }
  auto next = launch();
  const auto loaded = next->client.currentInstallation();
  EXPECT_EQ(loaded->objectId(), row.objectId);
  EXPECT_EQ(loaded->createdAt(), row.createdAt);
  EXPECT_EQ(loaded->updatedAt(), row.updatedAt);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SaveReplyTest,
    ::testing::Values(ReplyCase{"DataObjectIdAndCreatedAt",
                                {{"data",
                                  {{"objectId", "Gx8bZ2kq"}, {"createdAt", "2026-12-16T22:41:12.345Z"}}}},
                                "Gx8bZ2kq",
                                at("2026-12-16T22:41:12.345Z"),
                                at("2026-12-16T22:41:12.345Z")},
                      ReplyCase{"TopLevelIdAndCreatedAt",
                                {{"id", "Gx8bZ2kq"}, {"created_at", "2026-12-16T22:41:12Z"}},
                                "Gx8bZ2kq",
                                at("2026-12-16T22:41:12.000Z"),
                                at("2026-12-16T22:41:12.000Z")},
                      ReplyCase{"DataWithBothTimes",
                                {{"data",
                                  {{"objectId", "Gx8bZ2kq"},
                                   {"createdAt", "2026-12-16T22:41:12.345Z"},
                                   {"updatedAt", "2026-12-16T23:00:00.001Z"}}}},
                                "Gx8bZ2kq",
                                at("2026-12-16T22:41:12.345Z"),
                                at("2026-12-16T23:00:00.001Z")},
                      ReplyCase{"DataTimeInTopLevelFormIsNotRead",
                                {{"data", {{"objectId", "Gx8bZ2kq"}, {"createdAt", "2026-12-16T22:41:12Z"}}}},
                                "Gx8bZ2kq",
                                std::nullopt,
                                std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

struct DeepReplyCase {
  const char* name;
  std::size_t depth;
  bool kept;
};

class DeepReplyTest : public InstallationSaverTest, public ::testing::WithParamInterface<DeepReplyCase> {};

// A reported value as deep as a record holds is kept, stored and read back; a deeper one is left out alone,
// so the record never holds what it could not write or read again. Either way the identifier is taken and
// the next launch updates the one object made.
TEST_P(DeepReplyTest, KeepsOnlyWhatCanBeStoredAndReadBack) {
  const DeepReplyCase& row = GetParam();
  {
    auto app = launch();
    const auto record = app->registerToken();
    const auto outcome = save(*app, record);
    sent(0);
    const json deep = json::parse(std::string(row.depth, '[') + std::string(row.depth, ']'));
    json result = {{"data", {{"objectId", "Gx8bZ2kq"}, {"createdAt", "2026-12-16T22:41:12.345Z"}}}};
    result["data"]["deep"] = deep;
    // Not dumped: the reply's text plays no part in the merge.
    runner.answer(0, BackendCommandResult{std::move(result), "{}"});
    ASSERT_TRUE(ended(outcome));
    EXPECT_TRUE(outcome->succeeded);
    EXPECT_FALSE(record->isNew());
    EXPECT_EQ(record->confirmedValues().contains("deep"), row.kept);
  }
  auto next = launch();
  const auto loaded = next->registerToken();
  EXPECT_EQ(loaded->objectId(), "Gx8bZ2kq");
  EXPECT_EQ(loaded->confirmedValues().contains("deep"), row.kept);
  save(*next, loaded);
  EXPECT_EQ(sent(1).operation(), "update");
}

INSTANTIATE_TEST_SUITE_P(Depths, DeepReplyTest,
                         ::testing::Values(DeepReplyCase{"AsDeepAsARecordHolds", 64, true},
                                           DeepReplyCase{"OneLevelDeeper", 65, false},
                                           DeepReplyCase{"Hundred", 100, false}),
                         [](const auto& row) { return std::string(row.param.name); });

// Keys the backend reports in "data" beyond identifier and times, the access list included, are kept
// among the confirmed values as they came.
TEST_F(InstallationSaverTest, ReportedKeysAreKeptAmongConfirmedValues) {
  auto app = launch();
  const auto record = app->registerToken();
  const auto outcome = save(*app, record);
  sent(0);
  const json acl = {{"*", {{"read", true}}}};
  runner.answer(0, replyWith({{"data", {{"objectId", "Gx8"}, {"ACL", acl}, {"channels", {"other"}}}}}));
  ASSERT_TRUE(ended(outcome));
  EXPECT_EQ(record->confirmedValues()["ACL"], acl);
  EXPECT_EQ(record->objectForKey("channels"), json::array({"other"}));
  EXPECT_FALSE(record->confirmedValues().contains("objectId"));
}

struct SecondLaunchCase {
  const char* name;
  const char* bundleVersion;
  std::set<std::string> keys;
};

class SecondLaunchSaveTest : public InstallationSaverTest,
                             public ::testing::WithParamInterface<SecondLaunchCase> {};

// A later launch updates the stored record with the token, the channels and only the automatic fields
// that changed.
TEST_P(SecondLaunchSaveTest, UpdatesWithWhatChanged) {
  firstLaunchSaved("Gx8bZ2kq");
  AppInformation information({{"CFBundleName", "Farrowcast"},
                              {"CFBundleVersion", GetParam().bundleVersion},
                              {"CFBundleIdentifier", "org.farrowcast.Farrowcast"}});
  auto app = launch(std::move(information));
  save(*app, app->registerToken());
  const BackendCommand command = sent(1);
  EXPECT_EQ(command.operation(), "update");
  EXPECT_EQ(keysOf(command.params()["data"]), GetParam().keys);
  EXPECT_EQ(command.params()["data"]["objectId"], "Gx8bZ2kq");
}

INSTANTIATE_TEST_SUITE_P(
    Launches, SecondLaunchSaveTest,
    ::testing::Values(SecondLaunchCase{"NothingChanged", "0.1.0", {"deviceToken", "channels", "objectId"}},
                      SecondLaunchCase{
                          "AppUpdated", "0.2.0", {"deviceToken", "channels", "objectId", "appVersion"}}),
    [](const auto& row) { return std::string(row.param.name); });

// A save requested before the first one's reply waits for it and then updates with only the later changes.
TEST_F(InstallationSaverTest, SecondSaveWaitsForTheFirstAndUpdates) {
  struct Row {
    const char* name;
    bool changeBetween;
    std::set<std::string> keys;
  };
  for (const Row& row : {Row{"NothingChangedBetween", false, {"objectId"}},
                         Row{"ChannelsChangedBetween", true, {"channels", "objectId"}}}) {
    SCOPED_TRACE(row.name);
    test::TempDir folder;
    test::ScriptedRunner scripted;
    Launch app(folder.path(), scripted, main);
    const auto record = app.registerToken();
    app.saver->saveInBackground(record);
    ASSERT_TRUE(scripted.waitFor(0));
    if (row.changeBetween)
      record->setChannels({"marlune", "extra"});
    bool secondEnded = false;
    app.saver->saveInBackground(record, [&](bool succeeded, const auto&) { secondEnded = succeeded; });
    EXPECT_EQ(scripted.count(), 1u);
    scripted.answer(0, created("Gx8bZ2kq"));
    const auto second = scripted.waitFor(1);
    ASSERT_TRUE(second);
    EXPECT_FALSE(scripted.overlapped());
    EXPECT_EQ(second->operation(), "update");
    EXPECT_EQ(keysOf(second->params()["data"]), row.keys);
    EXPECT_EQ(second->params()["data"]["objectId"], "Gx8bZ2kq");
    scripted.answer(1, updated("Gx8bZ2kq"));
    ASSERT_TRUE(main.runUntil([&] { return secondEnded; }, 10s));
    EXPECT_EQ(record->confirmedValues(), record->currentValues());
  }
}

// A save of a record that is known to the backend and has no change sends nothing and succeeds.
TEST_F(InstallationSaverTest, NothingToSendSucceedsWithoutACommand) {
  auto app = launch();
  const auto record = app->registerToken();
  const auto first = save(*app, record);
  sent(0);
  runner.answer(0, created("Gx8bZ2kq"));
  ASSERT_TRUE(ended(first));
  const auto second = save(*app, record);
  ASSERT_TRUE(ended(second));
  EXPECT_TRUE(second->succeeded);
  EXPECT_EQ(runner.count(), 1u);
}

// A record new to the backend is created even when nothing changed since it was last stored: one taken
// back from the device after a lost re-creation holds confirmed fields but no identifier.
TEST_F(InstallationSaverTest, NewRecordWithNothingChangedIsCreatedWhole) {
  auto app = launch();
  const auto made = app->registerToken();
  made->refreshAutomaticFields();
  const auto record = std::make_shared<InstallationRecord>(
      StoredRecord{"_Installation", std::nullopt, std::nullopt, std::nullopt, made->currentValues()},
      app->platform.recordServices());
  ASSERT_TRUE(record->isNew());
  save(*app, record);
  const BackendCommand command = sent(0);
  EXPECT_EQ(command.operation(), "create");
  EXPECT_EQ(command.params()["data"], made->currentValues());
}

// What each outcome does to the change sets: a failed save's changes fold into the set after them, whose
// own changes win; a success confirms the set it sent, values the backend reports are confirmed as they
// came, and changes made meanwhile stay over both.
TEST_F(InstallationSaverTest, OutcomesFoldAndConfirmTheChangeSets) {
  firstLaunchSaved("Gx8bZ2kq");
  auto app = launch();
  const auto record = app->client.currentInstallation();
  record->setChannels({"first"});
  record->setObject("color", "red");
  const auto failing = save(*app, record);
  EXPECT_EQ(keysOf(sent(1).params()["data"]), (std::set<std::string>{"channels", "color", "objectId"}));
  record->setChannels({"second"});
  EXPECT_EQ(record->pendingChangeSets().size(), 2u);
  runner.answer(1, failedWith(BackendError::kConnectionFailed));
  ASSERT_TRUE(ended(failing));
  ASSERT_EQ(record->pendingChangeSets().size(), 1u);
  const ChangeSet folded = record->pendingChangeSets().front();
  EXPECT_EQ(folded.size(), 2u);
  EXPECT_EQ(folded.find("channels")->value(), json({"second"}));
  EXPECT_EQ(folded.find("color")->value(), json("red"));
  EXPECT_EQ(record->objectForKey("channels"), json({"second"}));

  const auto succeeding = save(*app, record);
  const json data = sent(2).params()["data"];
  EXPECT_EQ(data["channels"], json({"second"}));
  EXPECT_EQ(data["color"], "red");
  record->setObject("color", "blue");
  runner.answer(2, replyWith({{"data", {{"objectId", "Gx8bZ2kq"}, {"color", "green"}}}}));
  ASSERT_TRUE(ended(succeeding));
  EXPECT_TRUE(succeeding->succeeded);
  EXPECT_EQ(record->confirmedValues()["channels"], json({"second"}));
  EXPECT_EQ(record->confirmedValues()["color"], "green");
  EXPECT_EQ(record->objectForKey("color"), json("blue")) << "pending changes stay over confirmed values";
  ASSERT_EQ(record->pendingChangeSets().size(), 1u);
  EXPECT_EQ(record->pendingChangeSets().front().size(), 1u);
}

// A failed first save reports the error, keeps its changes for the next save and stores no identifier, so
// the next launch creates the record again.
TEST_F(InstallationSaverTest, FailedFirstSaveKeepsItsChangesAndCreatesAgainNextLaunch) {
  std::string installationId;
  {
    auto app = launch();
    const auto record = app->registerToken();
    installationId = *record->objectForKey("installationId");
    const auto outcome = save(*app, record);
    sent(0);
    runner.answer(0, failedWith(BackendError::kConnectionFailed));
    ASSERT_TRUE(ended(outcome));
    EXPECT_FALSE(outcome->succeeded);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code, BackendError::kConnectionFailed);
    EXPECT_FALSE(record->objectId());
    EXPECT_TRUE(record->isNew());
    const auto pending = record->pendingChangeSets();
    ASSERT_EQ(pending.size(), 1u);
    std::set<std::string> keys;
    for (const auto& [key, change] : pending.front().changes())
      keys.insert(key);
    EXPECT_EQ(keys, kTenFields);
  }
  auto next = launch();
  const auto record = next->registerToken();
  EXPECT_TRUE(record->isNew());
  EXPECT_EQ(record->objectForKey("installationId"), installationId);
  save(*next, record);
  const BackendCommand command = sent(1);
  EXPECT_EQ(command.operation(), "create");
  EXPECT_EQ(keysOf(command.params()["data"]), kTenFields);
}

// A reply whose result is not a dictionary fails the save safely: nothing is confirmed and the changes go
// out with the next save.
TEST_F(InstallationSaverTest, ResultThatIsNotADictionaryFailsTheSave) {
  for (const json& result : {json(nullptr), json("saved"), json::array({1, 2})}) {
    SCOPED_TRACE(result.dump());
    test::TempDir folder;
    test::ScriptedRunner scripted;
    Launch app(folder.path(), scripted, main);
    const auto record = app.registerToken();
    bool ended = false;
    std::optional<BackendError> error;
    app.saver->saveInBackground(record, [&](bool, const auto& e) {
      ended = true;
      error = e;
    });
    ASSERT_TRUE(scripted.waitFor(0));
    scripted.answer(0, replyWith(result));
    ASSERT_TRUE(main.runUntil([&] { return ended; }, 10s));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 0);
    EXPECT_TRUE(record->isNew());
    EXPECT_EQ(record->confirmedValues(), json::object());
    app.saver->saveInBackground(record);
    const auto again = scripted.waitFor(1);
    ASSERT_TRUE(again);
    EXPECT_EQ(keysOf(again->params()["data"]), kTenFields);
  }
}

struct RecreationCase {
  const char* name;
  bool lostAgain;
};

class RecreationTest : public InstallationSaverTest, public ::testing::WithParamInterface<RecreationCase> {};

// An update the backend answers with 101 clears the identifier and creates the record again at once with
// every current field; that creation's outcome is the save's, and it is not repeated on a second 101.
TEST_P(RecreationTest, UpdateOfAMissingRecordCreatesItAgain) {
  firstLaunchSaved("Gx8bZ2kq");
  auto app = launch();
  const auto record = app->registerToken();
  const auto outcome = save(*app, record);
  EXPECT_EQ(sent(1).operation(), "update");
  runner.answer(1, failedWith(BackendError::kObjectNotFound));
  const BackendCommand recreate = sent(2);
  EXPECT_EQ(recreate.operation(), "create");
  EXPECT_EQ(recreate.params()["data"], record->currentValues());
  EXPECT_EQ(keysOf(recreate.params()["data"]), kTenFields);

  if (GetParam().lostAgain) {
    runner.answer(2, failedWith(BackendError::kObjectNotFound));
    ASSERT_TRUE(ended(outcome));
    EXPECT_FALSE(outcome->succeeded);
    EXPECT_EQ(outcome->error->code, BackendError::kObjectNotFound);
    EXPECT_FALSE(record->objectId());
    EXPECT_TRUE(record->isNew()) << "a record without identifier is new again";
  } else {
    runner.answer(2, created("Hy9cA3lr", "2026-12-18T10:00:00.000Z"));
    ASSERT_TRUE(ended(outcome));
    EXPECT_TRUE(outcome->succeeded);
    EXPECT_EQ(record->objectId(), "Hy9cA3lr");
    EXPECT_FALSE(record->isNew());
    EXPECT_EQ(record->updatedAt(), at("2026-12-18T10:00:00.000Z"));
  }
  main.runPending();
  EXPECT_EQ(outcome->calls, 1);
  EXPECT_EQ(runner.count(), 3u);
  app.reset();
  auto next = launch();
  const auto nextRecord = next->registerToken();
  EXPECT_EQ(nextRecord->objectId(),
            GetParam().lostAgain ? std::nullopt : std::optional<std::string>("Hy9cA3lr"));
  // The next launch's save creates a lost record whole, though only the token and channels changed.
  save(*next, nextRecord);
  const BackendCommand after = sent(3);
  EXPECT_EQ(after.operation(), GetParam().lostAgain ? "create" : "update");
  if (GetParam().lostAgain) {
    EXPECT_EQ(keysOf(after.params()["data"]), kTenFields);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, RecreationTest,
                         ::testing::Values(RecreationCase{"Recreated", false},
                                           RecreationCase{"LostAgain", true}),
                         [](const auto& row) { return std::string(row.param.name); });

// A field set twice goes out once with its later value, other value kinds as JSON, and a removed field as
// the delete operation.
TEST_F(InstallationSaverTest, EncodesSetTwiceAndRemovedFields) {
  auto app = launch();
  const auto record = app->registerToken();
  record->setObject("favoriteTopic", "gardens");
  record->setObject("favoriteTopic", "rivers");
  record->setObject("volume", 0.5);
  record->setObject("tags", json::array({"a", 1}));
  record->setObject("preferences", {{"autoplay", nullptr}});
  record->setObject("nickname", nullptr);
  const auto first = save(*app, record);
  const json data = sent(0).params()["data"];
  EXPECT_EQ(data["favoriteTopic"], "rivers");
  EXPECT_EQ(data["volume"], 0.5);
  EXPECT_EQ(data["tags"], json::array({"a", 1}));
  EXPECT_EQ(data["preferences"], json({{"autoplay", nullptr}}));
  EXPECT_TRUE(data.contains("nickname") && data["nickname"].is_null());
  runner.answer(0, created("Gx8bZ2kq"));
  ASSERT_TRUE(ended(first));

  record->removeObjectForKey("favoriteTopic");
  save(*app, record);
  const json removal = sent(1).params()["data"];
  EXPECT_EQ(removal["favoriteTopic"], json({{"__op", "Delete"}}));
  EXPECT_EQ(keysOf(removal), (std::set<std::string>{"favoriteTopic", "objectId"}));
}

// Changes of a failed save go out with the save already waiting behind it, and are confirmed only then.
TEST_F(InstallationSaverTest, FailedChangesTravelWithTheWaitingSave) {
  auto app = launch();
  const auto record = app->registerToken();
  save(*app, record);
  sent(0);
  record->setObject("favoriteTopic", "rivers");
  const auto second = save(*app, record);
  runner.answer(0, failedWith(BackendError::kConnectionFailed));
  const json data = sent(1).params()["data"];
  std::set<std::string> expected = kTenFields;
  expected.insert("favoriteTopic");
  EXPECT_EQ(keysOf(data), expected);
  runner.answer(1, created("Gx8bZ2kq"));
  ASSERT_TRUE(ended(second));
  EXPECT_EQ(record->confirmedValues(), record->currentValues());
}

// A saver destroyed with a save under way cancels it without a crash: the completion reports the error,
// the changes stay pending, a later answer is ignored, and another saver can save the record.
TEST_F(InstallationSaverTest, DestroyedSaverCancelsTheSaveUnderWay) {
  auto app = launch();
  const auto record = app->registerToken();
  const auto outcome = save(*app, record);
  sent(0);
  app->saver.reset();
  ASSERT_TRUE(ended(outcome));
  EXPECT_FALSE(outcome->succeeded);
  runner.answer(0, created("Gx8bZ2kq"));
  EXPECT_FALSE(record->objectId());

  app->saver = std::make_unique<InstallationSaver>(app->client, runner, main);
  const auto again = save(*app, record);
  EXPECT_EQ(keysOf(sent(1).params()["data"]), kTenFields);
  runner.answer(1, created("Gx8bZ2kq"));
  ASSERT_TRUE(ended(again));
  EXPECT_EQ(record->objectId(), "Gx8bZ2kq");
}

}  // namespace
}  // namespace farrowcast
