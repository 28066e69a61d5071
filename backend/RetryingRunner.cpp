/*
 * Runs a command through the attempt function. While the outcome is a temporary error, it
 * schedules another attempt after a pause that starts random and doubles each time, up to
 * kMaxAttempts. Each run's state lives in a shared Run that the callbacks keep alive until its
 * promise resolves. The callbacks also capture the runner, so it must outlive every unfinished
 * run.
 */
#include "backend/RetryingRunner.h"

#include <cmath>

#include "platform/Log.h"
#include "platform/NumberText.h"

namespace farrowcast {

struct RetryingRunner::Run {
  Run(BackendCommand c, double firstPause) : command(std::move(c)), pause(firstPause) {}

  BackendCommand command;
  int attempt = 1;
  // Seconds to wait before the next attempt.
  double pause;
  Promise<CommandOutcome> outcome;
};

RetryingRunner::RetryingRunner(Attempt attempt, Schedule schedule, RandomBits randomBits, Log& log,
                               std::chrono::duration<double> baseDelay)
    : attempt_(std::move(attempt)),
      schedule_(std::move(schedule)),
      randomBits_(std::move(randomBits)),
      log_(log),
      baseDelay_(baseDelay) {}

// r spans 0 to 65535, so the first pause lies between one and two base delays: a 1 s base with r =
// 32768 gives about 1.5 s.
double RetryingRunner::firstPause(std::chrono::duration<double> baseDelay, std::uint16_t r) {
  return baseDelay.count() * (1.0 + static_cast<double>(r) / 65535.0);
}

std::chrono::milliseconds RetryingRunner::wholeMilliseconds(double seconds) {
  // Floored, so 1.5004 s becomes 1500 ms.
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::floor(seconds * 1000.0)));
}

Pending<CommandOutcome> RetryingRunner::runCommand(BackendCommand command) {
  auto run = std::make_shared<Run>(std::move(command), firstPause(baseDelay_, randomBits_()));
  auto outcome = run->outcome.pending();
  start(run);
  return outcome;
}

void RetryingRunner::start(const std::shared_ptr<Run>& run) {
  attempt_(run->command).then([this, run](const CommandOutcome& outcome) {
    const auto* error = std::get_if<BackendError>(&outcome);
    // Success, a permanent error or the last allowed attempt resolves the run with that outcome as
    // it is.
    if (!error || !error->isTemporary() || run->attempt >= kMaxAttempts) {
      run->outcome.resolve(outcome);
      return;
    }
    log_.write("Network connection failed. Making attempt " + NumberText::integer(run->attempt + 1) +
               " after sleeping for " + NumberText::decimal(run->pause, 6) + " seconds.");
    const auto pause = wholeMilliseconds(run->pause);
    ++run->attempt;
    // The pause doubles after each failure: 1.5 s, then 3 s, then 6 s, and so on.
    run->pause *= 2;
    schedule_(pause, [this, run] { start(run); });
  });
}

}  // namespace farrowcast
