/*
 * Builds requests for one command from four threads that a latch releases together. The fake
 * device is asked only once, so the fixed header values are computed a single time and every
 * request shares them. Yet each request still gets its own Authorization header.
 */
#include <gtest/gtest.h>

#include <latch>
#include <set>
#include <thread>

#include "backend/RequestEnvelope.h"
#include "tests/backend/EnvelopeFakes.h"

namespace farrowcast {
namespace {

// Several first uses at once compute the fixed header values once and all see the same values.
TEST(RequestEnvelopeConcurrencyTest, FirstUsesAtOnceComputeFixedValuesOnce) {
  constexpr int kThreads = 4;
  test::FakeClock clock(1418054400.0);
  test::ScriptedUuidGenerator uuids;
  test::FakeDevice device;
  test::FakeLanguages languages({"en-GB"});
  const RequestEnvelope envelope({"app", "key", "https://127.0.0.1:8443", ""},
                                 [] { return std::string("IID"); }, AppInformation::forThisBuild(),
                                 {clock, uuids, device, languages});
  const BackendCommand command("create", nlohmann::json::object(), std::nullopt, uuids);

  std::latch start(kThreads);
  // Sized up front so each thread writes only its own slot; the slots are read only after every
  // join.
  std::vector<HttpRequest> requests(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      requests[i] = std::get<HttpRequest>(envelope.buildRequest(command));
    });
  for (auto& thread : threads)
    thread.join();

  EXPECT_EQ(device.asked, 1);
  std::set<std::string> authorizations;
  for (const auto& request : requests) {
    EXPECT_EQ(request.headers[1],
              (std::pair<std::string, std::string>("Accept-Language", "en-GB, en-us;q=0.8")));
    EXPECT_EQ(request.headers[2], requests[0].headers[2]);
    authorizations.insert(request.headers[4].second);
  }
  // Four distinct Authorization values show that each concurrent build drew its own nonce.
  EXPECT_EQ(authorizations.size(), static_cast<std::size_t>(kThreads));
}

}  // namespace
}  // namespace farrowcast
