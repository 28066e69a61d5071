/*
 * Stress-tests the installation saver: four threads each queue 25 saves of one record while a
 * reader thread keeps reading it. It runs once with every answer succeeding and once with the
 * runner failing every third. Completions go to a LoopMainThread that only the test thread pumps.
 * Afterwards saves are repeated until one succeeds, and the test checks that no two commands
 * overlapped and that the confirmed values equal the current ones.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/LoopMainThread.h"
#include "push/InstallationSaver.h"
#include "tests/push/AnsweringRunner.h"
#include "tests/push/InstallationTestPlatform.h"

namespace farrowcast {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

struct ConcurrencyCase {
  const char* name;
  // Passed to AnsweringRunner; the rows use 0 for no failures and 3 for every third.
  int failEvery;
};

class InstallationSaveConcurrencyTest : public ::testing::TestWithParam<ConcurrencyCase> {
 protected:
  test::TempDir dir;
  test::ScopedTimeZone zone{"Europe/Paris"};
  LoopMainThread main;
};

// Saves requested from several threads while others read the record end one at a time, each reported
// once, and leave the confirmed values equal to the current ones.
TEST_P(InstallationSaveConcurrencyTest, SavesFromSeveralThreadsWithReadsDuringMerges) {
  constexpr int kThreads = 4;
  constexpr int kSavesEach = 25;
  test::AnsweringRunner runner(GetParam().failEvery);
  test::InstallationTestPlatform platform(dir.path());
  BackendClient client(platform.clientServices());
  client.configure(test::kApplicationId, test::kClientKey);
  InstallationSaver saver(client, runner, main);
  const auto record = client.currentInstallation();
  record->setDeviceTokenFromData(std::string_view("0aff10"));
  record->setChannels({"marlune"});

  std::atomic<int> reported{0};
  std::atomic<bool> saving{true};
  // Checks during merges that installationId is always present and that the pending change sets
  // are never empty.
  std::thread reader([&] {
    while (saving) {
      const json current = record->currentValues();
      EXPECT_TRUE(current.contains("installationId"));
      (void)record->objectForKey("badge");
      (void)record->storedState();
      EXPECT_FALSE(record->pendingChangeSets().empty());
      (void)client.currentInstallation()->objectId();
    }
  });
  std::vector<std::thread> savers;
  for (int t = 0; t < kThreads; ++t) {
    savers.emplace_back([&, t] {
      for (int i = 0; i < kSavesEach; ++i) {
        // Each thread writes only its own key, so the last value it writes is kSavesEach - 1 = 24,
        // which the final loop checks.
        record->setObject("counter" + std::to_string(t), i);
        saver.saveInBackground(record, [&](bool, const auto&) { ++reported; });
      }
    });
  }
  for (auto& thread : savers)
    thread.join();
  // The result is kept so that the reader is stopped and joined before ASSERT can return, because
  // destroying a joinable std::thread terminates the program.
  const bool allReported = main.runUntil([&] { return reported == kThreads * kSavesEach; }, 60s);
  saving = false;
  reader.join();
  ASSERT_TRUE(allReported);

  // Saving again sends whatever a failed save left, until a save succeeds.
  bool settled = false;
  // A save can fail under the failing runner, so up to five saves are tried, each one pumped until
  // it ends.
  for (int attempt = 0; attempt < 5 && !settled; ++attempt) {
    bool ended = false;
    saver.saveInBackground(record, [&](bool succeeded, const auto&) {
      ended = true;
      settled = succeeded;
    });
    ASSERT_TRUE(main.runUntil([&] { return ended; }, 30s));
  }
  ASSERT_TRUE(settled);
  EXPECT_FALSE(runner.overlapped());
  EXPECT_EQ(record->objectId(), "Gx8bZ2kq");
  EXPECT_EQ(record->confirmedValues(), record->currentValues());
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(record->confirmedValues()["counter" + std::to_string(t)], kSavesEach - 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, InstallationSaveConcurrencyTest,
                         ::testing::Values(ConcurrencyCase{"AllSucceed", 0},
                                           ConcurrencyCase{"EveryThirdFails", 3}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace farrowcast
