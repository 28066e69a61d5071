#pragma once

#include <functional>
#include <memory>

#include "app/delegate/PushBackend.h"
#include "backend/BackendTransport.h"
#include "push/PushRegistration.h"

namespace farrowcast {

class BackendClient;

// The app's backend: the core's client, configured with the build's server address and CA file, and the
// connection that saves the installation, made at the first save. Without an application identifier and
// client key (a build without backend settings) configuring leaves the client untouched.
class DesktopPushBackend final : public PushBackend {
 public:
  using Presenter = std::function<void(const nlohmann::json& payload)>;

  // The configuration's identifier and key are ignored: configure gives them. Every service outlives this.
  DesktopPushBackend(BackendClient& client, PushRegistrationServices services, BackendConfiguration server,
                     BackendTransportOptions transport = {});
  ~DesktopPushBackend() override;

  // Shows incoming notifications; without one they are dropped.
  void setPresenter(Presenter presenter) { presenter_ = std::move(presenter); }

  void configure(std::string applicationId, std::string clientKey) override;
  std::shared_ptr<InstallationRecord> currentInstallation() override;
  void saveInBackground(const std::shared_ptr<InstallationRecord>& record) override;
  void presentIncomingNotification(const nlohmann::json& payload) override;

 private:
  BackendClient& client_;
  PushRegistrationServices services_;
  BackendConfiguration server_;
  BackendTransportOptions transport_;
  Presenter presenter_;
  std::unique_ptr<PushRegistration> registration_;
};

}  // namespace farrowcast
