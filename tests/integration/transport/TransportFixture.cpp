/*
 * Supplies helpers shared by the transport tests. They include a request builder that posts the
 * command's params as plain JSON to /2/<operation>, an indicator recording every visibility
 * change, and a transport factory aimed at the loopback backend by default. Also here are a
 * blocking wait on a Pending outcome and the reduction of log lines to kinds. makeTransport
 * creates a fresh builder_ on each call and hands the transport a reference to it.
 */
#include "tests/integration/transport/TransportFixture.h"

#include <condition_variable>

namespace farrowcast::test {

std::variant<HttpRequest, BackendError> PlainRequestBuilder::buildRequest(
    const BackendCommand& command) const {
  // The operation "unbuildable" returns kRequestNotBuilt before any request exists, so nothing
  // reaches the backend.
  if (command.operation() == "unbuildable") {
    BackendError error;
    error.code = BackendError::kRequestNotBuilt;
    error.message = "The backend client must be configured first";
    return error;
  }
  HttpRequest request;
  request.method = "POST";
  request.url = address_ + "/2/" + command.operation();
  // These headers are what LoopbackBackend records; the tests expect exactly "gzip" here.
  request.headers = {{"Accept-Encoding", "gzip"}, {"Content-Type", "application/json; charset=utf-8"}};
  request.body = command.params().dump();
  return request;
}

void RecordingIndicator::setNetworkActivityIndicatorVisible(bool visible) {
  std::lock_guard lock(mutex_);
  changes_.push_back(visible);
}

std::optional<bool> RecordingIndicator::visible() const {
  std::lock_guard lock(mutex_);
  // Returns nullopt before any change, so waits comparing with true or false stay unmet until the
  // first call.
  return changes_.empty() ? std::nullopt : std::optional<bool>(changes_.back());
}

std::vector<bool> RecordingIndicator::changes() const {
  std::lock_guard lock(mutex_);
  return changes_;
}

std::unique_ptr<BackendTransport> TransportFixture::makeTransport(std::chrono::milliseconds attemptTimeout,
                                                                  std::optional<std::string> caFile,
                                                                  std::optional<std::string> address,
                                                                  std::chrono::duration<double> baseDelay) {
  // An empty caFile string differs from nullopt: "" is passed on as the CA file, while nullopt
  // falls back to the backend's CA.
  builder_ = std::make_unique<PlainRequestBuilder>(address.value_or(backend_.address()));
  BackendTransportOptions options;
  options.extraCaFile = caFile.value_or(backend_.caFile());
  options.baseDelay = baseDelay;
  options.attemptTimeout = attemptTimeout;
  return std::make_unique<BackendTransport>(*builder_, log_, main_, indicator_, options);
}

BackendCommand TransportFixture::command(std::string tag, std::string operation) {
  return BackendCommand(std::move(operation), {{"tag", std::move(tag)}}, std::nullopt, uuids_);
}

std::optional<CommandOutcome> awaitOutcome(const Pending<CommandOutcome>& pending,
                                           std::chrono::milliseconds timeout) {
  struct Slot {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<CommandOutcome> outcome;
  };
  // The Slot is shared with the continuation, so an outcome arriving after a timed-out wait still
  // writes into a living Slot.
  auto slot = std::make_shared<Slot>();
  pending.then([slot](const CommandOutcome& outcome) {
    std::lock_guard lock(slot->mutex);
    slot->outcome = outcome;
    slot->ready.notify_all();
  });
  std::unique_lock lock(slot->mutex);
  // The predicate is checked before waiting, so an outcome delivered earlier is not missed;
  // nullopt is returned after the timeout, 30 s by default.
  slot->ready.wait_for(lock, timeout, [&] { return slot->outcome.has_value(); });
  return slot->outcome;
}

// For example, 3 attempts give error, retry, error, retry, error: no retry line precedes the first
// failure.
std::vector<std::string> retriedKinds(int attempts) {
  std::vector<std::string> kinds;
  for (int i = 0; i < attempts; ++i) {
    if (i > 0)
      kinds.push_back("retry");
    kinds.push_back("error");
  }
  return kinds;
}

// Lines of any other kind are kept verbatim, so an unexpected message shows up in a failed
// comparison.
std::vector<std::string> logKinds(const RecordingLog& log) {
  std::vector<std::string> kinds;
  for (const auto& line : log.lines()) {
    if (line.starts_with("Error: "))
      kinds.push_back("error");
    else if (line.starts_with("Network connection failed. Making attempt "))
      kinds.push_back("retry");
    else if (line.starts_with("JSON deserialization failed. Error trace is: "))
      kinds.push_back("json");
    else
      kinds.push_back(line);
  }
  return kinds;
}

}  // namespace farrowcast::test
