#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/TempDir.h"

namespace farrowcast::test {

// The built devserver, run as a child process on free loopback ports for one test. Stopped (SIGTERM, then
// SIGKILL) when destroyed, and killed with the test process should that die first.
class DevServer final {
 public:
  static constexpr const char* kDemoApplicationId = "DemoApplicationId0000000000000000000000";
  static constexpr const char* kDemoClientKey = "DemoClientKey000000000000000000000000000";

  struct Options {
    std::filesystem::path root;      // the show's folder; empty: an empty folder of its own
    std::filesystem::path stateDir;  // certificates and installations; empty: a fresh folder of its own
    int showPort = 0;                // 0: a free port (a fixed one serves a build's own feed address)
    std::string applicationId = kDemoApplicationId;
    std::string clientKey = kDemoClientKey;  // handed over in the environment, never on the command line
  };

  // Starts the server and waits for its ready line; nothing, with the error text set, when it fails.
  static std::unique_ptr<DevServer> start(const Options& options, std::string& error);
  static std::unique_ptr<DevServer> start(std::string& error) { return start(Options{}, error); }
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  const std::string& showUrl() const { return showUrl_; }        // http://127.0.0.1:N/
  const std::string& backendUrl() const { return backendUrl_; }  // https://127.0.0.1:M, no trailing slash
  int backendPort() const { return backendPort_; }
  const std::filesystem::path& caFile() const { return caFile_; }
  const std::filesystem::path& stateDir() const { return stateDir_; }
  const std::string& controlToken() const { return controlToken_; }
  pid_t pid() const { return pid_; }

  // The emulator's control calls (over HTTPS, trusting caFile). Faults: an array of fault objects, or
  // one, as tools/devserver/EmulatorFault.h describes. Each returns nothing when the call fails.
  bool addFaults(const nlohmann::json& faults, std::string* error = nullptr) const;
  std::optional<nlohmann::json> requests() const;
  std::optional<nlohmann::json> installations() const;
  std::optional<nlohmann::json> pendingFaults() const;
  std::optional<nlohmann::json> stats() const;
  bool reset() const;

  // Ends the child now; later control calls fail. Returns whether it ended by the polite signal.
  bool stop();

 private:
  DevServer() = default;
  std::optional<nlohmann::json> get(const char* path) const;
  std::optional<nlohmann::json> post(const char* path, const std::string& body, std::string* error) const;

  // The control API's bearer token, read from the state folder once the server is ready.
  std::string controlToken_;
  std::unique_ptr<TempDir> ownFolder_;
  std::filesystem::path stateDir_;
  std::filesystem::path caFile_;
  std::string showUrl_;
  std::string backendUrl_;
  int backendPort_ = 0;
  pid_t pid_ = -1;
  int output_ = -1;
};

}  // namespace farrowcast::test
