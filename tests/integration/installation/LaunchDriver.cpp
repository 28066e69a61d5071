// One launch of the app as far as its installation goes: configure the client, take the current
// installation, set the device token and the channels, save in the background and wait for the outcome.
// Prints one JSON line: {"succeeded", "code", "objectId", "installationId"}; all but "succeeded" are
// null when the launch could not keep its identity and sent nothing. The client key comes from the
// environment (FARROWCAST_TEST_CLIENT_KEY), never from the command line.
//
//   installation_launch --data DIR --server URL --ca FILE --app-id ID --token HEX
//                       [--bundle-version V] [--base-delay-ms N]

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/NetworkActivityIndicator.h"
#include "platform/AppInformation.h"
#include "platform/EnvironmentPreferredLanguages.h"
#include "platform/FileIconBadge.h"
#include "platform/IcuSystemTimeZone.h"
#include "platform/LinuxDeviceInformation.h"
#include "platform/LoopMainThread.h"
#include "platform/PrivateFolder.h"
#include "platform/RandomUuidGenerator.h"
#include "platform/StderrLog.h"
#include "platform/SystemClock.h"
#include "push/BackendClient.h"
#include "push/InstallationRecord.h"
#include "push/PushRegistration.h"

namespace {

using namespace farrowcast;

class NoIndicator final : public NetworkActivityIndicator {
 public:
  void setNetworkActivityIndicatorVisible(bool) override {}
};

std::vector<std::uint8_t> bytesOf(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

int run(const std::map<std::string, std::string>& options) {
  const auto option = [&](const char* name, const char* fallback = nullptr) -> std::string {
    const auto it = options.find(name);
    if (it != options.end())
      return it->second;
    if (!fallback)
      throw std::invalid_argument(std::string("missing --") + name);
    return fallback;
  };
  const char* clientKey = std::getenv("FARROWCAST_TEST_CLIENT_KEY");
  if (!clientKey)
    throw std::invalid_argument("FARROWCAST_TEST_CLIENT_KEY is not set");
  const std::filesystem::path data = option("data");

  StderrLog log("installation_launch");
  IcuSystemTimeZone zone;
  FileIconBadge badge(PrivateFolder(data), log);
  const AppInformation information({{"CFBundleName", "Farrowcast"},
                                    {"CFBundleVersion", option("bundle-version", "0.1.0")},
                                    {"CFBundleIdentifier", "org.farrowcast.Farrowcast"}});
  RandomUuidGenerator uuids;
  SystemClock clock;
  LinuxDeviceInformation device;
  EnvironmentPreferredLanguages languages;
  LoopMainThread main;
  NoIndicator indicator;

  BackendClient client({data, clock, uuids, zone, badge, information, log});
  client.configure(BackendConfiguration{option("app-id"), clientKey, option("server"), option("ca")});
  BackendTransportOptions transport;
  transport.baseDelay = std::chrono::milliseconds(std::stoi(option("base-delay-ms", "1000")));
  transport.attemptTimeout = std::chrono::seconds(20);
  PushRegistration registration(client, {main, indicator, device, languages}, transport);

  const auto installation = client.currentInstallation();
  if (!installation) {
    // This launch could not keep its identity and registers nothing.
    std::cout << nlohmann::json{{"succeeded", false},
                                {"code", nullptr},
                                {"objectId", nullptr},
                                {"installationId", nullptr}}
                     .dump()
              << std::endl;
    return 0;
  }
  installation->setDeviceTokenFromData(bytesOf(option("token")));
  installation->setChannels({"marlune"});
  std::optional<nlohmann::json> outcome;
  registration.saveInBackground(installation, [&](bool succeeded, const std::optional<BackendError>& error) {
    outcome =
        nlohmann::json{{"succeeded", succeeded}, {"code", error ? nlohmann::json(error->code) : nullptr}};
  });
  if (!main.runUntil([&] { return outcome.has_value(); }, std::chrono::seconds(120)))
    return 2;
  const auto objectId = installation->objectId();
  (*outcome)["objectId"] = objectId ? nlohmann::json(*objectId) : nullptr;
  (*outcome)["installationId"] = installation->objectForKey("installationId").value_or(nullptr);
  std::cout << outcome->dump() << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (!name.starts_with("--")) {
      std::cerr << "unexpected argument " << name << "\n";
      return 1;
    }
    options[name.substr(2)] = argv[i + 1];
  }
  try {
    return run(options);
  } catch (const std::exception& error) {
    std::cerr << "installation_launch: " << error.what() << "\n";
    return 1;
  }
}
