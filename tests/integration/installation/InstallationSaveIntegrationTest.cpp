#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/NetworkActivityIndicator.h"
#include "platform/EnvironmentPreferredLanguages.h"
#include "platform/LinuxDeviceInformation.h"
#include "platform/LoopMainThread.h"
#include "push/PushRegistration.h"
#include "tests/push/InstallationTestPlatform.h"
#include "tests/support/DevServer.h"
#include "tests/support/TempDir.h"

namespace farrowcast {
namespace {

using nlohmann::json;
using test::DevServer;

const std::set<std::string> kTenFields{
    "deviceType", "installationId", "deviceToken", "channels",      "timeZone",
    "badge",      "appName",        "appVersion",  "appIdentifier", "farrowcastBackendVersion"};
constexpr const char* kToken = "0aff10c4";

std::set<std::string> keysOf(const json& object) {
  std::set<std::string> keys;
  for (const auto& item : object.items())
    keys.insert(item.key());
  return keys;
}

// A loopback port that nothing listens on.
int closedPort() {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(socket);
  return ntohs(address.sin_port);
}

class InstallationSaveIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("FARROWCAST_TEST_CLIENT_KEY", DevServer::kDemoClientKey, 1);
    ::setenv("TZ", "Europe/Paris", 1);
    std::string error;
    server_ = DevServer::start(error);
    ASSERT_TRUE(server_) << error;
  }

  // The shell command of one launch of the app over the shared data folder.
  std::string launchCommand(const std::string& serverAddress = "") const {
    return std::string(FARROWCAST_INSTALLATION_LAUNCH_PATH) + " --data '" + data_.path().string() +
           "' --server '" + (serverAddress.empty() ? server_->backendUrl() : serverAddress) + "' --ca '" +
           server_->caFile().string() + "' --app-id " + DevServer::kDemoApplicationId + " --token " + kToken +
           " --base-delay-ms 2";
  }

  // Runs one launch of the app in its own process over the shared data folder; its report, or null.
  json launch(const std::string& serverAddress = "") { return report(start(launchCommand(serverAddress))); }

  // A launch on a disk with no room: no file it writes can grow.
  json launchWithoutRoom() { return report(start("trap '' XFSZ; ulimit -f 0; exec " + launchCommand())); }

  struct Started {
    std::string command;
    FILE* pipe;
  };

  static Started start(const std::string& command) { return {command, ::popen(command.c_str(), "r")}; }

  static json report(const Started& started) {
    FILE* pipe = started.pipe;
    const std::string& command = started.command;
    if (!pipe)
      return nullptr;
    std::string output;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
      output.append(buffer, n);
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << output;
    return json::parse(output, nullptr, false);
  }

  json requests() const { return server_->requests().value_or(json::array()); }

  test::TempDir data_;
  std::unique_ptr<DevServer> server_;
  test::RecordingLog platformLog_;
};

// The first launch creates the record with exactly the ten fields; a second launch of the app updates it
// with exactly the token, the channels and the identifier.
TEST_F(InstallationSaveIntegrationTest, FirstLaunchCreatesAndSecondLaunchUpdates) {
  const json first = launch();
  ASSERT_EQ(first["succeeded"], true) << first;
  ASSERT_TRUE(first["objectId"].is_string());
  const json second = launch();
  EXPECT_EQ(second["succeeded"], true) << second;
  EXPECT_EQ(second["objectId"], first["objectId"]);

  const json sent = requests();
  ASSERT_EQ(sent.size(), 2u) << sent;
  EXPECT_EQ(sent[0]["path"], "/2/create");
  EXPECT_TRUE(sent[0]["signatureOk"].get<bool>()) << sent[0]["signatureProblem"];
  EXPECT_EQ(sent[0]["body"]["classname"], "_Installation");
  EXPECT_EQ(keysOf(sent[0]["body"]["data"]), kTenFields);
  EXPECT_EQ(sent[0]["body"]["data"]["deviceToken"], kToken);
  EXPECT_EQ(sent[0]["body"]["data"]["installationId"], first["installationId"]);
  EXPECT_EQ(sent[1]["path"], "/2/update");
  EXPECT_EQ(keysOf(sent[1]["body"]["data"]), (std::set<std::string>{"deviceToken", "channels", "objectId"}));
  EXPECT_EQ(sent[1]["body"]["data"]["objectId"], first["objectId"]);
}

// An update answered with 101 is followed at once by a create with every field; the new identifier is
// stored, so the next launch updates that record.
TEST_F(InstallationSaveIntegrationTest, MissingRecordIsCreatedAgain) {
  const json first = launch();
  ASSERT_EQ(first["succeeded"], true) << first;
  ASSERT_TRUE(server_->addFaults({{"kind", "code101"}}));
  const json second = launch();
  EXPECT_EQ(second["succeeded"], true) << second;
  ASSERT_TRUE(second["objectId"].is_string());
  EXPECT_NE(second["objectId"], first["objectId"]);
  const json third = launch();
  EXPECT_EQ(third["objectId"], second["objectId"]);

  const json sent = requests();
  ASSERT_EQ(sent.size(), 4u) << sent;
  EXPECT_EQ(sent[1]["path"], "/2/update");
  EXPECT_EQ(sent[1]["fault"], "code101");
  EXPECT_EQ(sent[2]["path"], "/2/create");
  EXPECT_EQ(keysOf(sent[2]["body"]["data"]), kTenFields);
  EXPECT_EQ(sent[3]["path"], "/2/update");
  EXPECT_EQ(sent[3]["body"]["data"]["objectId"], second["objectId"]);
  EXPECT_TRUE(
      server_->installations().value_or(json::object()).contains(second["objectId"].get<std::string>()));
}

// The backend lost the record, and creating it again failed too: the record is kept with its confirmed
// fields but no backend identifier. The next launch creates it whole, which the backend accepts, and the
// launch after that updates that one object.
TEST_F(InstallationSaveIntegrationTest, FailedRecreationIsCreatedWholeByTheNextLaunch) {
  const json first = launch();
  ASSERT_EQ(first["succeeded"], true) << first;
  ASSERT_TRUE(server_->reset());
  ASSERT_TRUE(server_->addFaults({{"kind", "code101"}, {"times", 2}}));
  const json lost = launch();
  EXPECT_EQ(lost["succeeded"], false) << lost;
  EXPECT_EQ(lost["code"], 101);

  const json good = launch();
  EXPECT_EQ(good["succeeded"], true) << good;
  const json after = launch();
  EXPECT_EQ(after["succeeded"], true) << after;
  EXPECT_EQ(after["objectId"], good["objectId"]);
  EXPECT_EQ(after["installationId"], first["installationId"]);

  const json sent = requests();
  ASSERT_EQ(sent.size(), 4u) << sent;
  EXPECT_EQ(sent[2]["path"], "/2/create");
  EXPECT_EQ(keysOf(sent[2]["body"]["data"]), kTenFields);
  EXPECT_EQ(sent[3]["path"], "/2/update");
  EXPECT_EQ(keysOf(server_->installations().value_or(json::object())),
            (std::set<std::string>{good["objectId"].get<std::string>()}));
}

// Eight launches at once over one data folder agree on one installation identifier, and the backend gets
// one object for it: one create, and updates of that object.
TEST_F(InstallationSaveIntegrationTest, ConcurrentLaunchesMakeOneIdentifierAndOneObject) {
  constexpr int kLaunches = 8;
  std::vector<Started> started;
  for (int i = 0; i < kLaunches; ++i)
    started.push_back(start(launchCommand()));
  std::set<std::string> identifiers;
  std::set<std::string> objects;
  for (const auto& one : started) {
    const json outcome = report(one);
    EXPECT_EQ(outcome["succeeded"], true) << outcome;
    if (outcome["installationId"].is_string())
      identifiers.insert(outcome["installationId"].get<std::string>());
    if (outcome["objectId"].is_string())
      objects.insert(outcome["objectId"].get<std::string>());
  }
  EXPECT_EQ(identifiers.size(), 1u);
  EXPECT_EQ(objects.size(), 1u);
  EXPECT_EQ(server_->installations().value_or(json::object()).size(), 1u);
  int creates = 0;
  for (const auto& request : requests())
    creates += request["path"] == "/2/create" ? 1 : 0;
  EXPECT_EQ(creates, 1);
}

// A launch that cannot keep a new identifier registers nothing; once it can, one object is made, and a
// later launch on a full disk still finds it and updates it.
TEST_F(InstallationSaveIntegrationTest, UnwritableFolderMakesNoObject) {
  const json full = launchWithoutRoom();
  EXPECT_EQ(full["succeeded"], false) << full;
  EXPECT_TRUE(full["installationId"].is_null());
  EXPECT_TRUE(requests().empty());

  const json good = launch();
  ASSERT_EQ(good["succeeded"], true) << good;
  const json fullAgain = launchWithoutRoom();
  EXPECT_EQ(fullAgain["succeeded"], true) << fullAgain;
  EXPECT_EQ(fullAgain["objectId"], good["objectId"]);
  EXPECT_EQ(fullAgain["installationId"], good["installationId"]);
  EXPECT_EQ(server_->installations().value_or(json::object()).size(), 1u);
}

// With the backend down the save fails and stores no identifier; the next launch creates the record, with
// the same installation identifier.
TEST_F(InstallationSaveIntegrationTest, BackendDownLeavesNoIdentifierAndNextLaunchCreates) {
  const json down = launch("https://127.0.0.1:" + std::to_string(closedPort()));
  EXPECT_EQ(down["succeeded"], false) << down;
  EXPECT_EQ(down["code"], 100);
  EXPECT_TRUE(down["objectId"].is_null());

  const json next = launch();
  EXPECT_EQ(next["succeeded"], true) << next;
  const json sent = requests();
  ASSERT_EQ(sent.size(), 1u) << sent;
  EXPECT_EQ(sent[0]["path"], "/2/create");
  EXPECT_EQ(keysOf(sent[0]["body"]["data"]), kTenFields);
  EXPECT_EQ(sent[0]["body"]["data"]["installationId"], down["installationId"]);
}

struct DeepReplyCase {
  const char* name;
  std::size_t depth;  // of one reported field's value
  bool kept;
};

class DeepReplyIntegrationTest : public InstallationSaveIntegrationTest,
                                 public ::testing::WithParamInterface<DeepReplyCase> {};

// A create's reply reporting a field as deep as a record holds is read and kept; a deeper one, however deep,
// is left out alone without a crash. The identifier is kept either way, so the next launch updates the one
// object made rather than making a second.
TEST_P(DeepReplyIntegrationTest, KeepsTheIdentifierAndWhatARecordHolds) {
  const DeepReplyCase& row = GetParam();
  const std::string body =
      R"({"result":{"data":{"objectId":"Gx8bZ2kq","createdAt":"2026-12-16T22:41:12.345Z",)"
      R"("deep":)" +
      std::string(row.depth, '[') + std::string(row.depth, ']') + "}}}";
  // The emulator makes no object for a reply of the test's own: the update is answered the same way.
  const std::string updated =
      R"({"result":{"data":{"objectId":"Gx8bZ2kq","updatedAt":"2026-12-17T08:00:00.000Z"}}})";
  ASSERT_TRUE(server_->addFaults(
      json::array({{{"kind", "reply"}, {"body", body}}, {{"kind", "reply"}, {"body", updated}}})));
  const json first = launch();
  EXPECT_EQ(first["succeeded"], true) << first;
  EXPECT_EQ(first["objectId"], "Gx8bZ2kq");
  const auto stored = InstallationStore(data_.path() / BackendClient::kFolderName,
                                        DevServer::kDemoApplicationId, platformLog_)
                          .loadRecord();
  ASSERT_TRUE(std::holds_alternative<StoredRecord>(stored));
  const StoredRecord& record = std::get<StoredRecord>(stored);
  EXPECT_EQ(record.objectId, "Gx8bZ2kq");
  EXPECT_EQ(record.values.contains("deep"), row.kept);

  const json next = launch();
  EXPECT_EQ(next["succeeded"], true) << next;
  EXPECT_EQ(next["objectId"], "Gx8bZ2kq");
  const json sent = requests();
  ASSERT_EQ(sent.size(), 2u) << sent;
  EXPECT_EQ(sent[0]["path"], "/2/create");
  EXPECT_EQ(sent[1]["path"], "/2/update");
  EXPECT_EQ(sent[1]["body"]["data"]["objectId"], "Gx8bZ2kq");
}

INSTANTIATE_TEST_SUITE_P(Depths, DeepReplyIntegrationTest,
                         ::testing::Values(DeepReplyCase{"AsDeepAsARecordHolds", 64, true},
                                           DeepReplyCase{"OneLevelDeeper", 65, false},
                                           DeepReplyCase{"HundredThousand", 100'000, false}),
                         [](const auto& row) { return std::string(row.param.name); });

class NoIndicator final : public NetworkActivityIndicator {
 public:
  void setNetworkActivityIndicatorVisible(bool) override {}
};

// Ending the registration while a save is on the wire cancels it without a crash: the completion reports
// the failure and the changes stay pending for the next save.
TEST_F(InstallationSaveIntegrationTest, RegistrationEndedDuringASaveCancelsIt) {
  ASSERT_TRUE(server_->addFaults({{"kind", "delay"}, {"delayMs", 30000}}));
  test::InstallationTestPlatform platform(data_.path());
  BackendClient client(platform.clientServices());
  client.configure(BackendConfiguration{DevServer::kDemoApplicationId, DevServer::kDemoClientKey,
                                        server_->backendUrl(), server_->caFile().string()});
  LoopMainThread main;
  NoIndicator indicator;
  LinuxDeviceInformation device;
  EnvironmentPreferredLanguages languages;
  const auto record = client.currentInstallation();
  record->setDeviceTokenFromData(std::string_view(kToken));
  record->setChannels({"marlune"});
  std::optional<bool> succeeded;
  {
    PushRegistration registration(client, {main, indicator, device, languages});
    registration.saveInBackground(record, [&](bool ok, const auto&) { succeeded = ok; });
    // Wait (only here, in the test) until the request is with the emulator.
    while (server_->stats().value_or(json::object()).value("inFlight", 0) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(main.runUntil([&] { return succeeded.has_value(); }, std::chrono::seconds(10)));
  EXPECT_FALSE(*succeeded);
  EXPECT_FALSE(record->objectId());
  EXPECT_EQ(keysOf(record->currentValues()), kTenFields);
  ASSERT_EQ(record->pendingChangeSets().size(), 1u);
  EXPECT_EQ(record->pendingChangeSets().front().size(), kTenFields.size());
}

}  // namespace
}  // namespace farrowcast
