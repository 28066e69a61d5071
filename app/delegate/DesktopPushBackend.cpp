/*
 * Adapts the core's backend client to the delegate's push operations: configure joins the build's
 * server settings with the app's identifier and key, saves go through a registration made lazily
 * and dropped on each new configuration, and incoming payloads go to the presenter.
 */
#include "app/delegate/DesktopPushBackend.h"

#include "push/BackendClient.h"

namespace farrowcast {

DesktopPushBackend::DesktopPushBackend(BackendClient& client, PushRegistrationServices services,
                                       BackendConfiguration server, BackendTransportOptions transport)
    : client_(client), services_(services), server_(std::move(server)), transport_(std::move(transport)) {}

DesktopPushBackend::~DesktopPushBackend() = default;

void DesktopPushBackend::configure(std::string applicationId, std::string clientKey) {
  BackendConfiguration configuration = server_;
  configuration.applicationId = std::move(applicationId);
  configuration.clientKey = std::move(clientKey);
  // When isConfigured is false, the client and any existing registration stay as they were.
  if (!configuration.isConfigured()) {
    return;
  }
  client_.configure(std::move(configuration));
  // The connection reads the configuration once; a new one follows a new configuration.
  registration_.reset();
}

std::shared_ptr<InstallationRecord> DesktopPushBackend::currentInstallation() {
  return client_.currentInstallation();
}

void DesktopPushBackend::saveInBackground(const std::shared_ptr<InstallationRecord>& record) {
  // Made at the first save after construction or reconfiguration, so it uses the client as
  // configured at that point.
  if (!registration_) {
    registration_ = std::make_unique<PushRegistration>(client_, services_, transport_);
  }
  registration_->saveInBackground(record);
}

void DesktopPushBackend::presentIncomingNotification(const nlohmann::json& payload) {
  if (presenter_) {
    presenter_(payload);
  }
}

}  // namespace farrowcast
