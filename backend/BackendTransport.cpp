/*
 * Runs each attempt as two work-queue items: one sends the built request over the network thread,
 * the other turns the stored response into an outcome and resolves the attempt's promise. The
 * retrying runner calls runAttempt and waits out its pauses on the timer thread. A thread-local
 * marker names the transport whose callback the current thread is running, so the destructor can
 * refuse to join its own thread. Destruction stops the network thread, then the queue, then the
 * timers.
 */
#include "backend/BackendTransport.h"

#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "backend/RequestBuilder.h"

namespace farrowcast {
namespace {

// Sixteen random bits for the retrying runner, from OpenSSL's generator, or the low 16 bits of
// std::random_device when RAND_bytes fails.
std::uint16_t randomBits() {
  unsigned char bytes[2];
  if (RAND_bytes(bytes, sizeof bytes) == 1)
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
  std::random_device device;
  return static_cast<std::uint16_t>(device() & 0xFFFF);
}

// The transport whose callback the current thread is running, if any. Its destructor joins the threads
// that run them, so it must not run on one of them.
thread_local const BackendTransport* runningCallbackOf = nullptr;

// Sets the marker for its lifetime and puts back the previous value afterwards, so nested scopes
// of different transports unwind correctly.
class CallbackScope final {
 public:
  explicit CallbackScope(const BackendTransport* transport) : previous_(runningCallbackOf) {
    runningCallbackOf = transport;
  }
  ~CallbackScope() { runningCallbackOf = previous_; }
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;

 private:
  const BackendTransport* previous_;
};

}  // namespace

// Members are built in declaration order, so the timers, queue and network thread exist before
// retrying_ captures this.
BackendTransport::BackendTransport(const RequestBuilder& builder, Log& log, MainThread& mainThread,
                                   NetworkActivityIndicator& indicator, BackendTransportOptions options)
    : builder_(builder),
      attemptTimeout_(options.attemptTimeout),
      reader_(log),
      activity_(mainThread, indicator),
      queue_(kMaxConcurrentItems),
      network_(std::move(options.extraCaFile), options.maxReplyBytes),
      retrying_([this](const BackendCommand& command) { return runAttempt(command); },
                [this](std::chrono::milliseconds pause, std::function<void()> task) {
                  timers_.schedule(pause, [this, task = std::move(task)] {
                    // Retry tasks run on the timer thread, so they are marked too; destroying the
                    // transport from one is then caught.
                    const CallbackScope scope(this);
                    task();
                  });
                },
                randomBits, log, options.baseDelay) {}

BackendTransport::~BackendTransport() {
  if (runningCallbackOf == this) {
    // Joining the thread we run on cannot end; carrying on would use members already gone.
    std::fputs("BackendTransport destroyed from inside its own callback; destroy it from another thread\n",
               stderr);
    std::abort();
  }
  // Producers of callbacks first, so that nothing calls into a member already gone.
  network_.stop();
  queue_.stop();
  timers_.stop();
}

Pending<CommandOutcome> BackendTransport::runCommand(BackendCommand command) {
  return retrying_.runCommand(std::move(command));
}

Pending<CommandOutcome> BackendTransport::runAttempt(const BackendCommand& command) {
  auto built = builder_.buildRequest(command);
  // A request that cannot be built resolves at once with its error, without using the queue or the
  // network.
  if (auto* error = std::get_if<BackendError>(&built))
    return Pending<CommandOutcome>::resolved(std::move(*error));
  auto request = std::make_shared<HttpRequest>(std::move(std::get<HttpRequest>(built)));
  // The shorter timeout wins: a 60000 ms request under a 20000 ms attempt timeout gets 20000 ms.
  request->timeout = std::min(request->timeout, attemptTimeout_);

  // Shared by both items: the network completion fills it before done() is called, and the reading
  // item reads it.
  auto response = std::make_shared<HttpResponse>();
  const auto sending = queue_.addAsync([this, request, response](WorkQueue::Done done) {
    activity_.requestStarted();
    // The completion runs on the network thread; done() comes only after the response is stored
    // and the indicator is told.
    network_.send(std::move(*request), [this, response, done](HttpResponse received) {
      const CallbackScope scope(this);
      *response = std::move(received);
      activity_.requestFinished();
      done();
    });
  });
  Promise<CommandOutcome> outcome;
  // Given sending, this item reads the response once the send item has ended, then resolves the
  // outcome.
  queue_.add(
      [this, response, outcome] {
        const CallbackScope scope(this);
        outcome.resolve(reader_.read(*response));
      },
      sending);
  // Returned at once; it completes when the reading item runs on a queue worker.
  return outcome.pending();
}

}  // namespace farrowcast
