/*
 * Builds requests through the backend's RequestEnvelope, sends them over TLS to a DevServer
 * started for each test, and checks the status codes and the server's request log, so the client's
 * signing and the emulator's check are tested against each other. SetUp starts the server before
 * anything is sent. send builds a BackendConfiguration from that server's URL and CA file, builds
 * the request, moves Content-Type out of the headers and posts the path part of the URL. The
 * clock, UUID generator, device information and languages are fixture members handed to every
 * envelope built here.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <variant>

#include <nlohmann/json.hpp>

#include "backend/BackendCommand.h"
#include "backend/RequestEnvelope.h"
#include "platform/EnvironmentPreferredLanguages.h"
#include "platform/LinuxDeviceInformation.h"
#include "platform/RandomUuidGenerator.h"
#include "platform/SystemClock.h"
#include "tests/support/DevServer.h"

namespace farrowcast {
namespace {

using nlohmann::json;
using test::DevServer;

// The backend layer's envelope and the emulator's check were written apart; they must agree.
class EnvelopeAgreementTest : public ::testing::Test {
 protected:
  // The ASSERT stops the test before any send when the server fails to start, and error carries
  // the reason.
  void SetUp() override {
    std::string error;
    server_ = DevServer::start(error);
    ASSERT_TRUE(server_) << error;
  }

  httplib::Result send(const std::string& clientKey, const std::string& operation, json params) {
    // Pointing the configuration at the running server's URL and CA file keeps every request
    // local.
    BackendConfiguration configuration{DevServer::kDemoApplicationId, clientKey, server_->backendUrl(),
                                       server_->caFile().string()};
    // The lambda returns a fixed installation id, which the test later expects to find as "iid" in
    // the logged body.
    const RequestEnvelope envelope(configuration,
                                   [] { return std::string("0F8FAD5B-D9CB-469F-A165-70867728950E"); },
                                   AppInformation::forThisBuild(), {clock_, uuids_, device_, languages_});
    const auto built =
        envelope.buildRequest(BackendCommand(operation, std::move(params), std::nullopt, uuids_));
    // buildRequest yields a variant, and anything but an HttpRequest records a failure and returns
    // an empty Result, so the caller's ASSERT_TRUE stops there.
    if (!std::holds_alternative<HttpRequest>(built)) {
      ADD_FAILURE() << "no request built";
      return httplib::Result(nullptr, httplib::Error::Unknown);
    }
    const HttpRequest& request = std::get<HttpRequest>(built);
    httplib::Headers headers;
    std::string contentType;
    // Post takes the content type as its own argument, so Content-Type is kept apart from the
    // other headers.
    for (const auto& [name, value] : request.headers) {
      if (name == "Content-Type")
        contentType = value;
      else
        headers.emplace(name, value);
    }
    // The URL must begin with the server's base URL, because the substr below strips exactly that
    // many characters to get the path.
    EXPECT_EQ(request.url.rfind(server_->backendUrl(), 0), 0u) << request.url;
    httplib::SSLClient client("127.0.0.1", server_->backendPort());
    client.set_ca_cert_path(server_->caFile().c_str());
    client.enable_server_certificate_verification(true);
    return client.Post(request.url.substr(server_->backendUrl().size()).c_str(), headers, request.body,
                       contentType.c_str());
  }

  SystemClock clock_;
  RandomUuidGenerator uuids_;
  LinuxDeviceInformation device_;
  EnvironmentPreferredLanguages languages_;
  std::unique_ptr<DevServer> server_;
};

// A create and an update built by the envelope pass the emulator's checks; the wrong key does not.
TEST_F(EnvelopeAgreementTest, EnvelopeRequestsVerify) {
  // The created object's id, read from result.data.objectId, is what the update below targets.
  const auto created =
      send(DevServer::kDemoClientKey, "create",
           {{"classname", "_Installation"},
            {"data", {{"deviceType", "ios"}, {"installationId", "3f2a9c1e-5b7d-4e8f-9a0b-1c2d3e4f5a6b"}}}});
  ASSERT_TRUE(created);
  ASSERT_EQ(created->status, 200) << created->body;
  const std::string id = json::parse(created->body)["result"]["data"]["objectId"];

  const auto updated = send(DevServer::kDemoClientKey, "update",
                            {{"classname", "_Installation"}, {"data", {{"objectId", id}, {"badge", 2}}}});
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->status, 200) << updated->body;

  // A key other than the demo client key makes the emulator's check fail, and the server answers
  // 401.
  const auto refused =
      send(std::string(40, 'Z'), "create",
           {{"classname", "_Installation"},
            {"data", {{"deviceType", "ios"}, {"installationId", "3f2a9c1e-5b7d-4e8f-9a0b-1c2d3e4f5a6b"}}}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);

  // The log holds one entry per request in send order, so index 0 is the create and index 2 is the
  // refused one.
  const json log = server_->requests().value();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_TRUE(log[0]["signatureOk"].get<bool>()) << log[0]["signatureProblem"];
  EXPECT_EQ(log[0]["body"]["iid"], "0F8FAD5B-D9CB-469F-A165-70867728950E");
  EXPECT_EQ(log[2]["signatureProblem"], "signature does not verify");
}

}  // namespace
}  // namespace farrowcast
