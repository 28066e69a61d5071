/*
 * Drives one configured BackendClient from several threads at once and checks that it stays
 * coherent. onThreads releases all its threads together so their calls interleave. One test races
 * the first currentInstallation and identifier lookups. The other mixes record edits, automatic
 * refreshes, badge changes, background saves through an InstallationSaver over an AnsweringRunner,
 * and stores, then checks the values and reads back the stored copy.
 */
#include "push/BackendClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/LoopMainThread.h"
#include "push/InstallationSaver.h"
#include "tests/push/AnsweringRunner.h"
#include "tests/push/InstallationTestPlatform.h"

namespace farrowcast {
namespace {

using nlohmann::json;

class BackendClientConcurrencyTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::ScopedTimeZone zone{"Europe/Paris"};
  test::InstallationTestPlatform platform{dir.path()};
  BackendClient client{platform.clientServices()};
  LoopMainThread main;

  void SetUp() override { client.configure(test::kApplicationId, test::kClientKey); }
};

template <typename Work>
void onThreads(int count, Work work) {
  // Threads spin on go so that none starts work before all are created, which widens the window
  // for races.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      while (!go.load())
        std::this_thread::yield();
      work(i);
    });
  }
  go = true;
  for (auto& thread : threads)
    thread.join();
}

// Callers racing for the first current installation all get the one record and the one identifier.
TEST_F(BackendClientConcurrencyTest, OneRecordForEveryCaller) {
  constexpr int kThreads = 8;
  std::vector<std::shared_ptr<InstallationRecord>> records(kThreads);
  std::vector<std::string> identifiers(kThreads);
  onThreads(kThreads, [&](int i) {
    // Even threads ask for the identifier first and odd ones go straight to the record, so both
    // ways into the first installation race each other.
    if (i % 2 == 0)
      identifiers[i] = client.installationIdentifier().value_or("");
    records[i] = client.currentInstallation();
    identifiers[i] = client.installationIdentifier().value_or("");
  });
  for (int i = 1; i < kThreads; ++i) {
    EXPECT_EQ(records[i], records[0]);
    EXPECT_EQ(identifiers[i], identifiers[0]);
  }
}

// Changes, reads, saves (whose bookkeeping runs on the saver's worker, every third one failing) and
// stores from several threads leave a whole record: its current values are its confirmed values with the
// pending sets applied, and the stored copy reads back.
TEST_F(BackendClientConcurrencyTest, ConcurrentChangesReadsSavesAndStores) {
  const auto record = client.currentInstallation();
  constexpr int kRounds = 200;
  std::atomic<int> ended{0};
  // Every third command fails, so failed saves mix with accepted ones.
  test::AnsweringRunner runner(3);
  InstallationSaver saver(client, runner, main);
  onThreads(4, [&](int worker) {
    for (int round = 0; round < kRounds; ++round) {
      switch (worker) {
        case 0:
          record->setChannels({"marlune", std::to_string(round)});
          record->setDeviceTokenFromData(std::vector<std::uint8_t>{static_cast<std::uint8_t>(round)});
          break;
        case 1:
          record->objectForKey("badge");
          record->refreshAutomaticFields();
          platform.badge.setBadgeNumber(round % 5);
          break;
        case 2:
          // Only worker 2 saves, so exactly kRounds callbacks are expected.
          saver.saveInBackground(record, [&](bool, const auto&) { ++ended; });
          break;
        case 3:
          client.storeInstallation(*record);
          (void)record->currentValues();
          break;
      }
    }
  });
  // The callbacks arrive through the main loop, so the loop has to be run until all of them have
  // ended.
  ASSERT_TRUE(main.runUntil([&] { return ended == kRounds; }, std::chrono::seconds(60)));
  // The saver must never send a save while an earlier one is still unanswered.
  EXPECT_FALSE(runner.overlapped());
  json expected = record->confirmedValues();
  for (const auto& changes : record->pendingChangeSets())
    changes.applyTo(expected);
  EXPECT_EQ(record->currentValues(), expected);
  client.storeInstallation(*record);
  // A fresh store over the same folder reads back what was written, apart from the client's own
  // state.
  const auto stored =
      InstallationStore(dir.path() / "backend", test::kApplicationId, platform.log).loadRecord();
  ASSERT_TRUE(std::holds_alternative<StoredRecord>(stored));
  EXPECT_EQ(std::get<StoredRecord>(stored).values, record->confirmedValues());
}

}  // namespace
}  // namespace farrowcast
