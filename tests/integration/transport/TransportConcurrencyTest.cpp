#include <algorithm>

#include "tests/integration/transport/TransportFixture.h"

namespace farrowcast::test {
namespace {

using namespace std::chrono_literals;

class BackendTransportConcurrencyTest : public TransportFixture {};

// At most three requests are on the network at once; the others wait their turn and then all succeed.
TEST_F(BackendTransportConcurrencyTest, AtMostThreeRequestsOnTheNetwork) {
  backend_.respondAlways({.hold = true});
  auto transport = makeTransport();
  std::vector<Pending<CommandOutcome>> pendings;
  for (int i = 0; i < 6; ++i)
    pendings.push_back(transport->runCommand(command(std::to_string(i))));

  ASSERT_TRUE(backend_.waitForInFlight(3, 10s));
  std::this_thread::sleep_for(100ms);  // room for a fourth request, were it let through
  EXPECT_EQ(backend_.inFlight(), 3);
  EXPECT_EQ(backend_.received().size(), 3u);

  backend_.release();
  for (const auto& pending : pendings) {
    const auto outcome = await(pending);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(std::holds_alternative<BackendCommandResult>(*outcome));
  }
  EXPECT_EQ(backend_.received().size(), 6u);
  EXPECT_EQ(backend_.mostInFlight(), 3);
}

// Two commands failing at the same time each make their own five attempts with their own pauses.
TEST_F(BackendTransportConcurrencyTest, TwoFailingCommandsKeepTheirOwnCounts) {
  backend_.respondAlways({503, "text/plain", "busy"});
  auto transport = makeTransport();
  const auto first = transport->runCommand(command("first"));
  const auto second = transport->runCommand(command("second"));
  ASSERT_TRUE(await(first));
  ASSERT_TRUE(await(second));

  std::map<std::string, int> perCommand;
  for (const auto& request : backend_.received())
    ++perCommand[nlohmann::json::parse(request.body).at("tag").get<std::string>()];
  EXPECT_EQ(perCommand, (std::map<std::string, int>{{"first", 5}, {"second", 5}}));

  std::vector<int> attempts;
  for (const auto& line : log_.linesStartingWith("Network connection failed. Making attempt ")) {
    attempts.push_back(
        std::stoi(line.substr(std::string("Network connection failed. Making attempt ").size())));
  }
  std::sort(attempts.begin(), attempts.end());
  EXPECT_EQ(attempts, (std::vector<int>{2, 2, 3, 3, 4, 4, 5, 5}));
  EXPECT_EQ(log_.linesStartingWith("Error: ").size(), 10u);
}

// The indicator shows while a request is on the network and goes off once it has ended.
TEST_F(BackendTransportConcurrencyTest, ActivityIndicatorFollowsTheNetwork) {
  backend_.respondAlways({.hold = true});
  auto transport = makeTransport();
  const auto pending = transport->runCommand(command());
  ASSERT_TRUE(main_.runUntil([&] { return indicator_.visible() == true; }, 10s));
  backend_.release();
  ASSERT_TRUE(main_.runUntil([&] { return pending.isResolved() && indicator_.visible() == false; }, 10s));
  EXPECT_EQ(indicator_.changes(), (std::vector<bool>{true, false}));
}

// Destroying the transport with requests on the network and others waiting stops every thread at once;
// the unfinished commands are dropped.
TEST_F(BackendTransportConcurrencyTest, ShutsDownWhileRequestsAreUnderWay) {
  backend_.respondAlways({.hold = true});
  auto transport = makeTransport();
  std::vector<Pending<CommandOutcome>> pendings;
  for (int i = 0; i < 5; ++i)
    pendings.push_back(transport->runCommand(command(std::to_string(i))));
  ASSERT_TRUE(backend_.waitForInFlight(3, 10s));
  transport.reset();
  for (const auto& pending : pendings)
    EXPECT_FALSE(pending.isResolved());
}

// Destroying the transport during a long pause between attempts does not wait for the pause.
TEST_F(BackendTransportConcurrencyTest, ShutsDownDuringAPause) {
  backend_.respondAlways({503, "text/plain", "busy"});
  auto transport = makeTransport(10s, std::nullopt, std::nullopt, std::chrono::duration<double>(3600));
  const auto pending = transport->runCommand(command());
  ASSERT_TRUE(
      main_.runUntil([&] { return !log_.linesStartingWith("Network connection failed.").empty(); }, 10s));
  const auto before = std::chrono::steady_clock::now();
  transport.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
  EXPECT_FALSE(pending.isResolved());
  EXPECT_EQ(backend_.received().size(), 1u);
}

}  // namespace
}  // namespace farrowcast::test
