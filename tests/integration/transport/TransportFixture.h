#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backend/BackendTransport.h"
#include "backend/NetworkActivityIndicator.h"
#include "backend/RequestBuilder.h"
#include "platform/LoopMainThread.h"
#include "platform/RandomUuidGenerator.h"
#include "tests/integration/transport/LoopbackBackend.h"
#include "tests/support/RecordingLog.h"

namespace farrowcast::test {

// Builds plain requests to the loopback backend: the transport's behaviour does not depend on the
// signature, and the operation "unbuildable" fails like a client that is not configured.
class PlainRequestBuilder final : public RequestBuilder {
 public:
  explicit PlainRequestBuilder(std::string address) : address_(std::move(address)) {}
  std::variant<HttpRequest, BackendError> buildRequest(const BackendCommand& command) const override;

 private:
  std::string address_;
};

class RecordingIndicator final : public NetworkActivityIndicator {
 public:
  void setNetworkActivityIndicatorVisible(bool visible) override;
  std::optional<bool> visible() const;
  std::vector<bool> changes() const;

 private:
  mutable std::mutex mutex_;
  std::vector<bool> changes_;
};

// Waits (in the test only) for the outcome.
std::optional<CommandOutcome> awaitOutcome(const Pending<CommandOutcome>& pending,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The logged lines reduced to their kind: "error", "retry", "json".
std::vector<std::string> logKinds(const RecordingLog& log);

// The kinds logged by a command that failed that many times in a row: error, retry, error, ...
std::vector<std::string> retriedKinds(int attempts);

class TransportFixture : public ::testing::Test {
 protected:
  static constexpr std::chrono::duration<double> kBaseDelay{0.002};

  std::unique_ptr<BackendTransport> makeTransport(
      std::chrono::milliseconds attemptTimeout = std::chrono::seconds(10),
      std::optional<std::string> caFile = std::nullopt, std::optional<std::string> address = std::nullopt,
      std::chrono::duration<double> baseDelay = kBaseDelay);

  BackendCommand command(std::string tag = "a", std::string operation = "create");

  static std::optional<CommandOutcome> await(const Pending<CommandOutcome>& pending) {
    return awaitOutcome(pending);
  }

  std::vector<std::string> logKinds() const { return test::logKinds(log_); }

  LoopbackBackend backend_;
  RecordingLog log_;
  LoopMainThread main_;
  RecordingIndicator indicator_;
  RandomUuidGenerator uuids_;
  std::unique_ptr<PlainRequestBuilder> builder_;
};

}  // namespace farrowcast::test
