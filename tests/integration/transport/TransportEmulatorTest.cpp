/*
 * Runs the real RequestEnvelope and BackendTransport against one DevServer emulator shared by
 * every test in the suite, started once and reset before each test. One test checks that a signed
 * create succeeds and that the emulator reports its signature as correct. The parameterised suite
 * loads each Row's faults into the emulator and runs one create. It then compares the outcome, the
 * number of requests the emulator saw and the logged kinds with that Row.
 */
#include <gmock/gmock.h>

#include "backend/BackendTransport.h"
#include "backend/RequestEnvelope.h"
#include "platform/EnvironmentPreferredLanguages.h"
#include "platform/LinuxDeviceInformation.h"
#include "platform/SystemClock.h"
#include "tests/integration/transport/TransportFixture.h"
#include "tests/support/DevServer.h"

namespace farrowcast::test {
namespace {

using namespace std::chrono_literals;
using Kinds = std::vector<std::string>;
using nlohmann::json;

// The real signed envelope and the transport against the backend emulator, which checks every signature.
class TransportEmulatorTest : public ::testing::Test {
 protected:
  // Held as a raw static pointer so one emulator serves the whole suite; a failed start leaves
  // server_ null, and each SetUp then fails on its own assertion.
  static void SetUpTestSuite() {
    std::string error;
    server_ = DevServer::start(error).release();
    ASSERT_NE(server_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(server_, nullptr);
    // The shared emulator is reset before each test, since requests() is later read as this test's
    // request count.
    ASSERT_TRUE(server_->reset());
    // The envelope signs with the emulator's demo application id and client key and trusts its CA
    // file; the id lambda returns the same fixed string on every call.
    envelope_ = std::make_unique<RequestEnvelope>(
        BackendConfiguration{DevServer::kDemoApplicationId, DevServer::kDemoClientKey, server_->backendUrl(),
                             server_->caFile().string()},
        [] { return std::string("0F8FAD5B-D9CB-469F-A165-70867728950E"); }, AppInformation::forThisBuild(),
        RequestEnvelope::Services{clock_, uuids_, device_, languages_});
  }

  std::unique_ptr<BackendTransport> makeTransport(std::chrono::milliseconds attemptTimeout = 10s) {
    BackendTransportOptions options;
    options.extraCaFile = server_->caFile().string();
    // A 2 ms base delay keeps the five-attempt rows fast while still exercising the pauses.
    options.baseDelay = std::chrono::duration<double>(0.002);
    options.attemptTimeout = attemptTimeout;
    return std::make_unique<BackendTransport>(*envelope_, log_, main_, indicator_, options);
  }

  BackendCommand create() {
    return BackendCommand(
        "create",
        {{"classname", "_Installation"},
         {"data", {{"deviceType", "ios"}, {"installationId", "3f2a9c1e-5b7d-4e8f-9a0b-1c2d3e4f5a6b"}}}},
        std::nullopt, uuids_);
  }

  static DevServer* server_;
  SystemClock clock_;
  RandomUuidGenerator uuids_;
  LinuxDeviceInformation device_;
  EnvironmentPreferredLanguages languages_;
  std::unique_ptr<RequestEnvelope> envelope_;
  RecordingLog log_;
  LoopMainThread main_;
  RecordingIndicator indicator_;
};

DevServer* TransportEmulatorTest::server_ = nullptr;

// A signed create goes through and comes back with the new installation's identifier.
TEST_F(TransportEmulatorTest, CreatesAnInstallation) {
  auto transport = makeTransport();
  const auto outcome = awaitOutcome(transport->runCommand(create()));
  ASSERT_TRUE(outcome);
  ASSERT_TRUE(std::holds_alternative<BackendCommandResult>(*outcome))
      << ::testing::PrintToString(log_.lines());
  const auto& result = std::get<BackendCommandResult>(*outcome).result;
  EXPECT_TRUE(result["data"]["objectId"].is_string());
  const auto requests = server_->requests().value();
  ASSERT_EQ(requests.size(), 1u);
  // The emulator's signatureProblem is printed only when its check fails.
  EXPECT_TRUE(requests[0]["signatureOk"].get<bool>()) << requests[0]["signatureProblem"];
}

struct Row {
  const char* name;
  json faults;
  std::size_t requests;
  std::optional<long> code;  // none: success
  std::string message;       // the error message contains this
  Kinds log;
  // Only NeverAnswersInTime lowers this, to 1 s, below its 1500 ms delay.
  std::chrono::milliseconds attemptTimeout = 10s;
};

class TransportEmulatorFaultTest : public TransportEmulatorTest, public ::testing::WithParamInterface<Row> {};

// Each fault the backend can show ends the command with the right outcome after the right number of
// attempts, each failure and retry logged in turn.
TEST_P(TransportEmulatorFaultTest, EndsWithTheOutcomeOfItsLastAttempt) {
  const Row& row = GetParam();
  std::string error;
  ASSERT_TRUE(server_->addFaults(row.faults, &error)) << error;
  auto transport = makeTransport(row.attemptTimeout);
  const auto outcome = awaitOutcome(transport->runCommand(create()));
  ASSERT_TRUE(outcome) << "no outcome";
  // A request the client gave up on is logged by the emulator only once it has answered it, and on a busy
  // machine the last one may reach the emulator after the client gave up on it: wait for both.
  for (int i = 0; i < 1000 && (server_->stats().value_or(json::object()).value("inFlight", 1) > 0 ||
                               server_->requests().value_or(json::array()).size() < row.requests);
       ++i)
    std::this_thread::sleep_for(10ms);
  // The loop above polls up to 1000 times at 10 ms, about 10 s; a missing stats reply or key
  // counts as one request still in flight, so it keeps waiting rather than stopping early.
  EXPECT_EQ(server_->requests().value().size(), row.requests);
  // A Row without a code expects success; otherwise the outcome must be a BackendError with that
  // code and a message containing the Row's text, where an empty text matches any message.
  if (!row.code) {
    EXPECT_TRUE(std::holds_alternative<BackendCommandResult>(*outcome))
        << ::testing::PrintToString(log_.lines());
  } else {
    ASSERT_TRUE(std::holds_alternative<BackendError>(*outcome));
    const auto& failure = std::get<BackendError>(*outcome);
    EXPECT_EQ(failure.code, *row.code);
    EXPECT_THAT(failure.message.value_or(""), ::testing::HasSubstr(row.message));
  }
  EXPECT_EQ(logKinds(log_), row.log);
}

// The message prefix expected when a status outside 200-299 ends the last attempt.
const std::string kStatus = "Expected status code in (200-299), got ";

// Each helper builds one fault object for the emulator; times is how many consecutive requests it
// applies to, one by default.
json status(int code, int times = 1) {
  return {{"kind", "status"}, {"status", code}, {"times", times}};
}

json fault(const char* kind, int times = 1) {
  return {{"kind", kind}, {"times", times}};
}

json reply(std::string body, std::string contentType, int times = 1) {
  return {{"kind", "reply"},
          {"body", std::move(body)},
          {"contentType", std::move(contentType)},
          {"times", times}};
}

// Rows read by their counts: Status401Once and Status500Once stop after one request, while 404,
// 502 and 503 run all five attempts. Status503ThenHandled sees two 503s and then a normal reply,
// so there are 3 requests, logged as error, retry, error, retry, and the command succeeds.
// EmptyBody and NotJson log json then error with code 0 and no retry. The charset and gzip rows
// succeed with an empty log.
INSTANTIATE_TEST_SUITE_P(
    Faults, TransportEmulatorFaultTest,
    ::testing::Values(
        Row{"NeverAnswersInTime",
            {{"kind", "delay"}, {"delayMs", 1500}, {"times", 5}},
            5,
            100,
            "timed out",
            retriedKinds(5),
            1s},
        Row{"Status401Once", status(401), 1, 100, kStatus + "401", retriedKinds(1)},
        Row{"Status500Once", status(500), 1, 100, kStatus + "500", retriedKinds(1)},
        Row{"Status404Retried", status(404, 5), 5, 100, kStatus + "404", retriedKinds(5)},
        Row{"Status502Retried", status(502, 5), 5, 100, kStatus + "502", retriedKinds(5)},
        Row{"Status503Retried", status(503, 5), 5, 100, kStatus + "503", retriedKinds(5)},
        Row{"Status503ThenHandled",
            status(503, 2),
            3,
            std::nullopt,
            "",
            {"error", "retry", "error", "retry"}},
        Row{"HtmlPageRetried", fault("html", 5), 5, 100,
            "Expected content type (application/json, text/json, text/javascript), got text/html",
            retriedKinds(5)},
        Row{"EmptyBody", fault("empty"), 1, 0, "", {"json", "error"}},
        Row{"NotJson", fault("notJson"), 1, 0, "", {"json", "error"}},
        Row{"Code101", fault("code101"), 1, 101, "object not found for update", retriedKinds(1)},
        Row{"Code101Temporary", reply(R"({"code":101,"error":"busy","temporary":true})", "text/json", 5), 5,
            101, "busy", retriedKinds(5)},
        Row{"TemporaryRetried", fault("temporary", 5), 5, 1, "emulated temporary failure", retriedKinds(5)},
        Row{"ResultAndError", fault("resultAndError"), 1, 2, "emulated result and error", retriedKinds(1)},
        Row{"ResultNull", fault("nullResult"), 1, std::nullopt, "", {}},
        Row{"ArrayReply", reply("[]", "application/json"), 1, 0, "array", retriedKinds(1)},
        Row{"NoCharsetIsUtf8",
            reply("{\"result\":\"Caf\u00e9\"}", "application/json"),
            1,
            std::nullopt,
            "",
            {}},
        Row{"Latin1", fault("charset"), 1, std::nullopt, "", {}},
        Row{"Utf16", {{"kind", "charset"}, {"charset", "utf-16"}}, 1, std::nullopt, "", {}},
        Row{"UnknownCharset",
            {{"kind", "charset"}, {"charset", "x-no-such-set"}},
            1,
            0,
            "character set",
            retriedKinds(1)},
        Row{"Gzip", fault("gzip"), 1, std::nullopt, "", {}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace farrowcast::test
