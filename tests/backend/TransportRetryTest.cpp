/*
 * Checks how RetryingRunner repeats a backend command after temporary errors. Each test scripts
 * what every attempt returns and hands the runner a scheduler that only queues its pauses;
 * endPauses then ends those pauses itself. The runner is built from a sender, that scheduler, a
 * source of 16 random bits, a log and a base delay. The tests read back the tags sent, the pause
 * lengths asked for, the log lines and the outcome the returned Pending settles to. Attempts
 * resolve at once and pauses run only when the test drains the queue, so each run follows one
 * fixed order.
 */
#include <gtest/gtest.h>

#include <deque>

#include "backend/RetryingRunner.h"
#include "platform/UuidGenerator.h"
#include "tests/support/CommaDecimalLocale.h"
#include "tests/support/RecordingLog.h"

namespace farrowcast {
namespace {

// Returns the same identifier on every call.
class FixedUuids final : public UuidGenerator {
 public:
  std::string makeUuid() override { return "6F9619FF-8B86-D011-B42D-00C04FC964FF"; }
};

// Builds a connection failure whose details set temporary to the JSON boolean true, the form the
// tests below see retried. The message is also written into details, so each attempt's error can
// be told apart in the final outcome.
BackendError temporaryError(std::string message) {
  BackendError error;
  error.code = BackendError::kConnectionFailed;
  error.message = message;
  error.details = {{"code", 100}, {"error", message}, {"temporary", true}};
  return error;
}

// Builds an error with the given code, no message and, by default, an empty JSON object as
// details, so nothing in it is marked temporary.
BackendError finalError(long code, nlohmann::json details = nlohmann::json::object()) {
  BackendError error;
  error.code = code;
  error.details = std::move(details);
  return error;
}

// Drives a RetryingRunner with scripted attempts and a scheduler that only records the pauses; the
// test decides when a pause is over.
class RetryingRunnerTest : public ::testing::Test {
 protected:
  // The sender records the command's tag and numbers the attempt from 1 by the size of attempts_.
  // It then resolves at once to script_(n), or to a temporary error when no script is set. The
  // scheduler records the pause and queues the task instead of waiting. The random source returns
  // r every time. Because attempts_ is shared, n counts every command sent through this fixture,
  // not each command apart.
  std::unique_ptr<RetryingRunner> makeRunner(std::uint16_t r, double baseSeconds = 1.0) {
    return std::make_unique<RetryingRunner>(
        [this](const BackendCommand& command) {
          attempts_.push_back(command.params().value("tag", std::string()));
          const int n = static_cast<int>(attempts_.size());
          return Pending<CommandOutcome>::resolved(script_ ? script_(n)
                                                           : CommandOutcome(temporaryError("down")));
        },
        [this](std::chrono::milliseconds pause, std::function<void()> task) {
          pauses_.push_back(pause.count());
          waiting_.push_back(std::move(task));
        },
        [r] { return r; }, log_, std::chrono::duration<double>(baseSeconds));
  }

  // Builds a create command whose only param is the tag, which the sender reads back to tell
  // attempts apart.
  BackendCommand command(std::string tag = "a") {
    return BackendCommand("create", {{"tag", std::move(tag)}}, std::nullopt, uuids_);
  }

  // Ends every pause in the order they were asked for, including those asked for meanwhile.
  void endPauses() {
    // A task run here may ask for a new pause, so the loop rechecks the deque until it stays empty
    // instead of working through a snapshot.
    while (!waiting_.empty()) {
      // The task is taken out and popped before it runs, so a pause it asks for queues behind the
      // remaining ones and the task itself never runs twice.
      auto task = std::move(waiting_.front());
      waiting_.pop_front();
      task();
    }
  }

  // Reads a Pending's value through a callback. The result is empty if the callback did not run
  // while then() was called.
  static std::optional<CommandOutcome> outcomeOf(const Pending<CommandOutcome>& pending) {
    std::optional<CommandOutcome> outcome;
    pending.then([&](const CommandOutcome& value) { outcome = value; });
    return outcome;
  }

  FixedUuids uuids_;
  test::RecordingLog log_;
  // Maps the 1-based attempt number to what that attempt returns; when left empty, every attempt
  // fails temporarily.
  std::function<CommandOutcome(int attempt)> script_;
  std::vector<std::string> attempts_;
  // Pause lengths in milliseconds, in the order the runner asked for them.
  std::vector<long long> pauses_;
  std::deque<std::function<void()>> waiting_;
};

// The bool parameter chooses whether the test runs under the comma-decimal locale.
class RetryingRunnerLocaleTest : public RetryingRunnerTest, public ::testing::WithParamInterface<bool> {};

// Five attempts at most; pauses d, 2d, 4d, 8d in whole milliseconds (fraction dropped); the fifth error ends
// it. The lines are the same under a locale whose decimal separator is a comma.
TEST_P(RetryingRunnerLocaleTest, KeepsFailingTemporarilyForFiveAttempts) {
  // Emplaced only for the true parameter, so the locale stays in force for the whole test. The
  // assertion stops the test if error() reports anything.
  std::optional<test::CommaDecimalLocale> locale;
  if (GetParam()) {
    locale.emplace();
    ASSERT_EQ(locale->error(), "");
  }
  script_ = [](int n) { return CommandOutcome(temporaryError("attempt " + std::to_string(n))); };
  // r = 32767 is just under half of 65535. The first delay is therefore just under 1.5 s, which
  // makes the dropped fraction of a millisecond visible.
  auto runner = makeRunner(32767);
  const auto pending = runner->runCommand(command());
  // Ends all four pauses. The fifth attempt fails and asks for no further pause.
  endPauses();

  EXPECT_EQ(attempts_.size(), 5u);
  // d = 1 + 32767/65535 = 1.49999237...: 1499 ms, not 1500.
  EXPECT_EQ(pauses_, (std::vector<long long>{1499, 2999, 5999, 11999}));
  // The log prints the unrounded delay with six decimals: 2d = 2.99998474 s is written 2.999985,
  // while its pause is 2999 ms. The text uses a point under both locales.
  EXPECT_EQ(log_.lines(),
            (std::vector<std::string>{
                "Network connection failed. Making attempt 2 after sleeping for 1.499992 seconds.",
                "Network connection failed. Making attempt 3 after sleeping for 2.999985 seconds.",
                "Network connection failed. Making attempt 4 after sleeping for 5.999969 seconds.",
                "Network connection failed. Making attempt 5 after sleeping for 11.999939 seconds.",
            }));
  // Read only after every pause has ended, so the pending has settled with the fifth attempt's
  // error.
  const auto outcome = outcomeOf(pending);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(std::get<BackendError>(*outcome).message, "attempt 5");
}

// Gives each instance a readable name instead of the bool value.
INSTANTIATE_TEST_SUITE_P(Locales, RetryingRunnerLocaleTest, ::testing::Bool(), [](const auto& row) {
  return std::string(row.param ? "comma_decimal_locale" : "classic_locale");
});

// One first-pause case: the random bits and base delay given to makeRunner, and the pause and log
// line expected.
struct PauseRow {
  const char* name;
  std::uint16_t r;
  double baseSeconds;
  long long firstPauseMs;
  const char* firstLine;
};

class RetryingRunnerPauseTest : public RetryingRunnerTest, public ::testing::WithParamInterface<PauseRow> {};

// The first pause spans one to two base delays over the 16 random bits and scales with the base delay.
TEST_P(RetryingRunnerPauseTest, FirstPauseFollowsTheRandomBits) {
  // Only the first attempt fails temporarily; the second returns an error not marked temporary, so
  // exactly one pause is asked for.
  script_ = [](int n) {
    return n == 1 ? CommandOutcome(temporaryError("x")) : CommandOutcome(finalError(0));
  };
  auto runner = makeRunner(GetParam().r, GetParam().baseSeconds);
  runner->runCommand(command());
  endPauses();
  EXPECT_EQ(pauses_, std::vector<long long>{GetParam().firstPauseMs});
  EXPECT_EQ(log_.lines(), std::vector<std::string>{GetParam().firstLine});
}

// r = 0 gives one base delay (1000 ms) and r = 65535 gives two (2000 ms). With a base of 0.002 s,
// 65535 gives 2 × 0.002 = 0.004 s, that is 4 ms.
INSTANTIATE_TEST_SUITE_P(
    Pauses, RetryingRunnerPauseTest,
    ::testing::Values(
        PauseRow{"LowestBits", 0, 1.0, 1000,
                 "Network connection failed. Making attempt 2 after sleeping for 1.000000 seconds."},
        PauseRow{"HighestBits", 65535, 1.0, 2000,
                 "Network connection failed. Making attempt 2 after sleeping for 2.000000 seconds."},
        PauseRow{"SmallBaseForTests", 65535, 0.002, 4,
                 "Network connection failed. Making attempt 2 after sleeping for 0.004000 seconds."}),
    [](const auto& row) { return std::string(row.param.name); });

struct StopRow {
  const char* name;
  BackendError error;
};

class RetryingRunnerStopTest : public RetryingRunnerTest, public ::testing::WithParamInterface<StopRow> {};

// Errors not marked temporary end the command after one attempt, without a retry line.
TEST_P(RetryingRunnerStopTest, StopsAtOnce) {
  // Every attempt returns this row's error unchanged.
  script_ = [](int) { return CommandOutcome(GetParam().error); };
  // The random value does not matter here, since no pause should be asked for.
  auto runner = makeRunner(1);
  // Read at once, without endPauses, because nothing should be waiting in the queue.
  const auto outcome = outcomeOf(runner->runCommand(command()));
  EXPECT_EQ(attempts_.size(), 1u);
  EXPECT_TRUE(pauses_.empty());
  EXPECT_TRUE(log_.lines().empty());
  ASSERT_TRUE(outcome);
  EXPECT_EQ(std::get<BackendError>(*outcome).code, GetParam().error.code);
}

// Besides a plain final error, these rows show that temporary set to false, a missing temporary
// key, the number 0 and the string "true" each end the command after one attempt.
INSTANTIATE_TEST_SUITE_P(
    Errors, RetryingRunnerStopTest,
    ::testing::Values(StopRow{"RequestNotBuilt", finalError(BackendError::kRequestNotBuilt)},
                      StopRow{"Status401",
                              finalError(100, {{"code", 100}, {"error", "e"}, {"temporary", false}})},
                      StopRow{"Code101", finalError(101, {{"code", 101}, {"error", "not found"}})},
                      StopRow{"TemporaryZero", finalError(5, {{"temporary", 0}})},
                      StopRow{"TemporaryAsText", finalError(5, {{"temporary", "true"}})},
                      StopRow{"UnreadableReply", finalError(0)}),
    [](const auto& row) { return std::string(row.param.name); });

// A later success ends the command with that result, and every attempt sends the same command.
TEST_F(RetryingRunnerTest, SucceedsAfterTemporaryFailures) {
  // Attempts 1 and 2 fail temporarily and attempt 3 succeeds. With r = 0 this gives pauses of 1000
  // and 2000 ms.
  script_ = [](int n) {
    return n < 3 ? CommandOutcome(temporaryError("x"))
                 : CommandOutcome(BackendCommandResult{42, "{\"result\":42}"});
  };
  auto runner = makeRunner(0);
  const auto pending = runner->runCommand(command("same"));
  endPauses();
  EXPECT_EQ(attempts_, (std::vector<std::string>{"same", "same", "same"}));
  EXPECT_EQ(pauses_, (std::vector<long long>{1000, 2000}));
  const auto outcome = outcomeOf(pending);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(std::get<BackendCommandResult>(*outcome).result, 42);
}

// Two commands failing at the same time each keep their own attempt count and pauses.
TEST_F(RetryingRunnerTest, InterleavedCommandsKeepTheirOwnCounts) {
  // Counts attempts per tag, so each message numbers the attempts of its own command even though
  // attempts_ is shared.
  std::map<std::string, int> perCommand;
  // Built by hand instead of with makeRunner, whose sender numbers attempts across both commands.
  auto runner = std::make_unique<RetryingRunner>(
      [&](const BackendCommand& command) {
        const auto tag = command.params().value("tag", std::string());
        attempts_.push_back(tag);
        return Pending<CommandOutcome>::resolved(
            temporaryError(tag + " attempt " + std::to_string(++perCommand[tag])));
      },
      [this](std::chrono::milliseconds pause, std::function<void()> task) {
        pauses_.push_back(pause.count());
        waiting_.push_back(std::move(task));
      },
      [] { return std::uint16_t{0}; }, log_, std::chrono::duration<double>(1.0));
  // Both commands start before any pause ends. Their pauses queue alternately, so endPauses
  // alternates between the two.
  const auto first = runner->runCommand(command("first"));
  const auto second = runner->runCommand(command("second"));
  endPauses();

  EXPECT_EQ(attempts_, (std::vector<std::string>{"first", "second", "first", "second", "first", "second",
                                                 "first", "second", "first", "second"}));
  // Each pause length appears twice in a row, once per command, which shows neither command's
  // doubling is driven by the other's failures.
  EXPECT_EQ(pauses_, (std::vector<long long>{1000, 1000, 2000, 2000, 4000, 4000, 8000, 8000}));
  EXPECT_EQ(std::get<BackendError>(*outcomeOf(first)).message, "first attempt 5");
  EXPECT_EQ(std::get<BackendError>(*outcomeOf(second)).message, "second attempt 5");
}

}  // namespace
}  // namespace farrowcast
