#pragma once

#include <chrono>
#include <string>

#include "backend/CommandRunner.h"
#include "backend/NetworkActivity.h"
#include "backend/NetworkThread.h"
#include "backend/ReplyReader.h"
#include "backend/RetryingRunner.h"
#include "backend/TimerService.h"
#include "platform/WorkQueue.h"

namespace farrowcast {

class Log;
class MainThread;
class NetworkActivityIndicator;
class RequestBuilder;

struct BackendTransportOptions {
  std::string extraCaFile;  // PEM bundle trusted besides the system's store; empty for none
  std::chrono::duration<double> baseDelay{1.0};
  std::chrono::milliseconds attemptTimeout{60000};
  static constexpr std::size_t kDefaultMaxReplyBytes = 1024 * 1024;
  // The backend's replies are a few hundred bytes; anything past this, as sent or decoded, is refused.
  std::size_t maxReplyBytes = kDefaultMaxReplyBytes;
};

// Sends backend commands over HTTPS and turns the replies into outcomes, trying temporary failures again.
// A request and the handling of its reply are two items of a work queue that runs at most three at once;
// one network thread drives every connection; the pauses between attempts wait on a timer thread.
class BackendTransport final : public CommandRunner {
 public:
  static constexpr std::size_t kMaxConcurrentItems = 3;

  BackendTransport(const RequestBuilder& builder, Log& log, MainThread& mainThread,
                   NetworkActivityIndicator& indicator, BackendTransportOptions options = {});
  // Stops every thread; commands still under way are dropped and never complete. Destroying it from
  // inside one of its own outcome continuations (which run on its threads) aborts the process with a
  // message: hand the destruction to another thread.
  ~BackendTransport() override;
  BackendTransport(const BackendTransport&) = delete;
  BackendTransport& operator=(const BackendTransport&) = delete;

  Pending<CommandOutcome> runCommand(BackendCommand command) override;
  Pending<CommandOutcome> runAttempt(const BackendCommand& command);

 private:
  const RequestBuilder& builder_;
  const std::chrono::milliseconds attemptTimeout_;
  ReplyReader reader_;
  NetworkActivity activity_;
  TimerService timers_;
  WorkQueue queue_;
  NetworkThread network_;
  RetryingRunner retrying_;
};

}  // namespace farrowcast
