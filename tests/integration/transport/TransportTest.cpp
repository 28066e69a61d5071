#include <gmock/gmock.h>

#include "tests/integration/transport/TransportFixture.h"

namespace farrowcast::test {
namespace {

using namespace std::chrono_literals;
using Reply = LoopbackBackend::Reply;

Reply status(int code) {
  return {code, "text/html", "<html><body>error</body></html>"};
}

class BackendTransportTest : public TransportFixture {};

// The reply body is decoded and read in its character set; the result text is the decoded body.
TEST_F(BackendTransportTest, DecodesGzipAndCharsetIntoTheResult) {
  backend_.respondAlways(
      {200, "application/json; charset=ISO-8859-1", "{\"result\":{\"name\":\"Caf\xe9\"}}", true});
  auto transport = makeTransport();
  const auto outcome = await(transport->runCommand(command()));
  ASSERT_TRUE(outcome);
  const auto& result = std::get<BackendCommandResult>(*outcome);
  EXPECT_EQ(result.result, nlohmann::json({{"name", "Caf\u00e9"}}));
  EXPECT_EQ(result.resultText, "{\"result\":{\"name\":\"Caf\u00e9\"}}");
}

// Every attempt sends the same command with "Accept-Encoding" exactly "gzip", and the retry lines count
// the attempts up with doubling pauses.
TEST_F(BackendTransportTest, RetriesSendTheSameCommandAndLogTheSchedule) {
  backend_.respondAlways(status(503));
  auto transport = makeTransport();
  ASSERT_TRUE(await(transport->runCommand(command("same"))));

  const auto received = backend_.received();
  ASSERT_EQ(received.size(), 5u);
  const auto uuid = nlohmann::json::parse(received[0].body).at("uuid");
  for (const auto& request : received) {
    EXPECT_EQ(request.path, "/2/create");
    EXPECT_EQ(request.acceptEncoding, "gzip");
    EXPECT_EQ(nlohmann::json::parse(request.body).at("uuid"), uuid);
  }
  EXPECT_EQ(log_.linesStartingWith("Error: ").front(),
            "Error: Expected status code in (200-299), got 503 (Code: 100, Version: 1.2.19)");
  const auto retries = log_.linesStartingWith("Network connection failed.");
  ASSERT_EQ(retries.size(), 4u);
  double first = 0;
  for (int i = 0; i < 4; ++i) {
    int attempt = 0;
    double seconds = 0;
    ASSERT_EQ(
        std::sscanf(retries[i].c_str(), "Network connection failed. Making attempt %d after sleeping for %lf",
                    &attempt, &seconds),
        2);
    EXPECT_EQ(attempt, i + 2);
    if (i == 0)
      first = seconds;
    EXPECT_NEAR(seconds, first * (1 << i), 1e-5);
  }
  EXPECT_GE(first, kBaseDelay.count());
  EXPECT_LE(first, 2 * kBaseDelay.count());
}

struct UnreachableRow {
  const char* name;
  std::optional<std::string> address;  // none: the loopback backend
  std::optional<std::string> caFile;   // none: the backend's CA
  const char* message;
};

class BackendTransportUnreachableTest : public TransportFixture,
                                        public ::testing::WithParamInterface<UnreachableRow> {};

// Without a response (refused, certificate not trusted, CA file unreadable) every attempt fails with
// code 100 and is tried again, and nothing reaches the backend.
TEST_P(BackendTransportUnreachableTest, FailsWithoutAResponseAndRetries) {
  auto transport = makeTransport(10s, GetParam().caFile, GetParam().address);
  const auto outcome = await(transport->runCommand(command()));
  ASSERT_TRUE(outcome);
  const auto& error = std::get<BackendError>(*outcome);
  EXPECT_EQ(error.code, 100);
  EXPECT_THAT(error.message.value_or(""), ::testing::HasSubstr(GetParam().message));
  EXPECT_EQ(error.details.at("error"), error.message.value_or(""));
  EXPECT_TRUE(error.isTemporary());
  EXPECT_EQ(logKinds(), retriedKinds(5));
  EXPECT_TRUE(backend_.received().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, BackendTransportUnreachableTest,
    ::testing::Values(UnreachableRow{"ConnectionRefused", "https://127.0.0.1:1", std::nullopt, "127.0.0.1"},
                      UnreachableRow{"UntrustedCertificate", std::nullopt, "", "certificate"},
                      UnreachableRow{"UnreadableCaFile", std::nullopt, "/nonexistent/ca.pem", "certificate"}),
    [](const auto& row) { return std::string(row.param.name); });

// A reply whose "result" text fills the body to exactly `bytes`.
std::string replyOfSize(std::size_t bytes) {
  const std::string frame = R"({"result":""})";
  std::string body = R"({"result":")" + std::string(bytes - frame.size(), 'x') + R"("})";
  return body;
}

constexpr std::size_t kLimit = BackendTransportOptions::kDefaultMaxReplyBytes;

struct OversizedRow {
  const char* name;
  Reply reply;
};

class BackendTransportOversizedTest : public TransportFixture,
                                      public ::testing::WithParamInterface<OversizedRow> {};

// A reply past the limit, as sent or once decoded, ends the command with code 100 after one attempt, and
// its body never becomes a result.
TEST_P(BackendTransportOversizedTest, FailsOnceWithoutRetry) {
  backend_.respondAlways(GetParam().reply);
  auto transport = makeTransport();
  const auto outcome = await(transport->runCommand(command()));
  ASSERT_TRUE(outcome);
  const auto* error = std::get_if<BackendError>(&*outcome);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, 100);
  EXPECT_EQ(error->message, "The reply is larger than " + std::to_string(kLimit) + " bytes");
  EXPECT_FALSE(error->isTemporary());
  EXPECT_EQ(backend_.received().size(), 1u);
  EXPECT_EQ(logKinds(), retriedKinds(1));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BackendTransportOversizedTest,
    ::testing::Values(
        OversizedRow{"announced_length_over_the_limit", {200, "application/json", replyOfSize(kLimit + 1)}},
        // 16 MiB of one letter: a few kilobytes on the wire.
        OversizedRow{"gzip_bomb", {200, "application/json", replyOfSize(16 * kLimit), true}},
        OversizedRow{"endless_body", {200, "application/json", R"({"result":"x)", false, false, true}},
        OversizedRow{"endless_error_page", {503, "text/html", "<html>", false, false, true}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(BackendTransportTest, ReplyAtTheLimitIsRead) {
  backend_.respondAlways({200, "application/json", replyOfSize(kLimit), true});
  auto transport = makeTransport();
  const auto outcome = await(transport->runCommand(command()));
  ASSERT_TRUE(outcome);
  ASSERT_TRUE(std::holds_alternative<BackendCommandResult>(*outcome));
  EXPECT_EQ(std::get<BackendCommandResult>(*outcome).resultText.size(), kLimit);
}

// Destroying the transport from a continuation of its own outcome would join the thread running it; it is
// refused with a message instead of undefined behaviour.
TEST_F(BackendTransportTest, DestroyingFromItsOwnContinuationIsRefusedLoudly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto transport = makeTransport();
        transport->runCommand(command()).then([&](const CommandOutcome&) { transport.reset(); });
        std::this_thread::sleep_for(30s);
      },
      "BackendTransport destroyed from inside its own callback");
}

// A request that cannot be built ends the command at once: nothing sent, no retry.
TEST_F(BackendTransportTest, RequestNotBuiltEndsAtOnce) {
  auto transport = makeTransport();
  const auto pending = transport->runCommand(command("a", "unbuildable"));
  ASSERT_TRUE(pending.isResolved());
  EXPECT_EQ(std::get<BackendError>(*await(pending)).code, BackendError::kRequestNotBuilt);
  EXPECT_TRUE(backend_.received().empty());
  EXPECT_TRUE(log_.linesStartingWith("Network connection failed.").empty());
}

}  // namespace
}  // namespace farrowcast::test
