#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace farrowcast {

class InstallationRecord;

// The backend client's operations the app delegate calls.
class PushBackend {
 public:
  virtual ~PushBackend() = default;
  // Must come before any other call.
  virtual void configure(std::string applicationId, std::string clientKey) = 0;
  // Nothing when this launch cannot read or keep the installation's identity (logged).
  virtual std::shared_ptr<InstallationRecord> currentInstallation() = 0;
  // Returns at once; the save goes on off the main thread and reports nothing.
  virtual void saveInBackground(const std::shared_ptr<InstallationRecord>& record) = 0;
  virtual void presentIncomingNotification(const nlohmann::json& payload) = 0;
};

}  // namespace farrowcast
