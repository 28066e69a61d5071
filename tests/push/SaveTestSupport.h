/*
 * Test doubles for backend saves. ScriptedRunner records each command with its own promise and
 * calling thread, and the test resolves those promises later by index through answer. The reply
 * builders shape the outcome values that answer passes in.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "backend/CommandRunner.h"

namespace farrowcast::test {

// Records the commands a save sends and lets the test answer each one when it chooses; the answer's
// continuations run on the answering thread.
class ScriptedRunner final : public CommandRunner {
 public:
  Pending<CommandOutcome> runCommand(BackendCommand command) override {
    std::lock_guard lock(mutex_);
    // Flags an overlap when any earlier command is still unanswered at the moment a new one
    // arrives.
    for (const auto& earlier : sent_)
      overlapped_ = overlapped_ || !earlier.answered;
    // A deque keeps references to earlier entries valid as new ones are appended.
    sent_.push_back(Sent{std::move(command), {}, false, std::this_thread::get_id()});
    arrived_.notify_all();
    return sent_.back().outcome.pending();
  }

  // The command sent as number `index` (from 0), once it has been sent.
  std::optional<BackendCommand> waitFor(std::size_t index,
                                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    // Returns nothing if fewer than index+1 commands arrive before the timeout.
    if (!arrived_.wait_for(lock, timeout, [&] { return sent_.size() > index; }))
      return std::nullopt;
    return sent_[index].command;
  }

  void answer(std::size_t index, CommandOutcome outcome) {
    Promise<CommandOutcome> promise;
    {
      std::lock_guard lock(mutex_);
      sent_.at(index).answered = true;
      promise = sent_.at(index).outcome;
    }
    // Resolves after the lock is released, so a continuation that sends the next command can lock
    // mutex_ again without deadlocking.
    promise.resolve(std::move(outcome));
  }

  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return sent_.size();
  }
  // Whether a command was ever sent while an earlier one was still unanswered.
  bool overlapped() const {
    std::lock_guard lock(mutex_);
    return overlapped_;
  }
  std::thread::id senderOf(std::size_t index) const {
    std::lock_guard lock(mutex_);
    return sent_.at(index).thread;
  }

 private:
  struct Sent {
    BackendCommand command;
    Promise<CommandOutcome> outcome;
    bool answered;
    std::thread::id thread;
  };

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Sent> sent_;
  bool overlapped_ = false;
};

inline CommandOutcome replyWith(nlohmann::json result) {
  // Keeps the parsed result, together with its raw text wrapped as {"result": result}.
  return BackendCommandResult{result, nlohmann::json{{"result", result}}.dump()};
}

inline CommandOutcome created(const std::string& objectId,
                              const std::string& at = "2026-12-16T22:41:12.345Z") {
  return replyWith({{"data", {{"objectId", objectId}, {"createdAt", at}}}});
}

inline CommandOutcome updated(const std::string& objectId,
                              const std::string& at = "2026-12-17T08:00:00.000Z") {
  return replyWith({{"data", {{"objectId", objectId}, {"updatedAt", at}}}});
}

// The message includes the code, for example "failure 101" for code 101.
inline CommandOutcome failedWith(long code) {
  BackendError error;
  error.code = code;
  error.message = "failure " + std::to_string(code);
  return error;
}

}  // namespace farrowcast::test
