#pragma once

#include <filesystem>
#include <string>

namespace httplib {
class Server;
}

namespace farrowcast::devserver {

struct BackendEmulatorOptions {
  std::string applicationId;
  std::string clientKey;
  std::filesystem::path storeFile;  // installations, as JSON
};

// Emulates the push backend's /2/create and /2/update for "_Installation", checking every request's
// OAuth signature, and can be told to answer with faults.
class BackendEmulator final {
 public:
  explicit BackendEmulator(BackendEmulatorOptions options);
  void mount(httplib::Server& server);

 private:
  BackendEmulatorOptions options_;
};

}  // namespace farrowcast::devserver
