#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/socket.h>

#include <stdexcept>

namespace farrowcast::test {
namespace {

// A server that cannot bind is reported by start() instead of being waited for, and stopping what never
// ran is harmless.
TEST(LoopbackHttpServerTest, StartReportsAPortThatCannotBeBound) {
  LoopbackHttpServer server;
  // 127.0.0.1 has no IPv6 address to bind.
  server.server().set_address_family(AF_INET6);
  EXPECT_THROW(server.start(), std::runtime_error);
  server.stop();
}

// A started server answers at its url until stopped; a second stop (the destructor's) changes nothing.
TEST(LoopbackHttpServerTest, AnswersUntilStoppedAndStopsOnce) {
  LoopbackHttpServer server;
  server.server().Get("/hello", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("hi", "text/plain");
  });
  server.start();
  ASSERT_GT(server.port(), 0);
  EXPECT_EQ(server.url("/hello"), "http://127.0.0.1:" + std::to_string(server.port()) + "/hello");

  httplib::Client client("127.0.0.1", server.port());
  client.set_keep_alive(false);
  const auto answered = client.Get("/hello");
  ASSERT_TRUE(answered) << httplib::to_string(answered.error());
  EXPECT_EQ(answered->body, "hi");

  server.stop();
  server.stop();
  EXPECT_FALSE(client.Get("/hello"));
}

}  // namespace
}  // namespace farrowcast::test
