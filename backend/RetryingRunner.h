#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "backend/CommandRunner.h"

namespace farrowcast {

class Log;

// Runs a command through up to five attempts: an attempt whose error is marked temporary is tried again
// after a pause that starts randomised between one and two base delays and doubles every time.
class RetryingRunner final : public CommandRunner {
 public:
  using Attempt = std::function<Pending<CommandOutcome>(const BackendCommand&)>;
  // Runs the task once the pause has passed, without blocking the caller.
  using Schedule = std::function<void(std::chrono::milliseconds pause, std::function<void()> task)>;
  // 16 uniformly random bits.
  using RandomBits = std::function<std::uint16_t()>;

  static constexpr int kMaxAttempts = 5;

  RetryingRunner(Attempt attempt, Schedule schedule, RandomBits randomBits, Log& log,
                 std::chrono::duration<double> baseDelay);

  Pending<CommandOutcome> runCommand(BackendCommand command) override;

  // The first pause in seconds: the base delay times (1 + r / 65535).
  static double firstPause(std::chrono::duration<double> baseDelay, std::uint16_t r);
  // A pause in whole milliseconds, the fraction dropped.
  static std::chrono::milliseconds wholeMilliseconds(double seconds);

 private:
  struct Run;
  void start(const std::shared_ptr<Run>& run);

  Attempt attempt_;
  Schedule schedule_;
  RandomBits randomBits_;
  Log& log_;
  std::chrono::duration<double> baseDelay_;
};

}  // namespace farrowcast
