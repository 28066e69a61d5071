#pragma once

#include <memory>

#include "backend/BackendTransport.h"
#include "backend/RequestEnvelope.h"
#include "push/InstallationSaver.h"

namespace farrowcast {

class BackendClient;
class DeviceInformation;
class MainThread;
class NetworkActivityIndicator;
class PreferredLanguages;

// The platform services the backend connection needs beyond the client's own; all outlive it.
struct PushRegistrationServices {
  MainThread& mainThread;
  NetworkActivityIndicator& indicator;
  const DeviceInformation& device;
  const PreferredLanguages& languages;
};

// The app's connection to the push backend for its installation: the signed request envelope, the
// transport and the background save, made once the client is configured and kept for the process.
//
//   client.configure(applicationId, clientKey);
//   PushRegistration registration(client, services);
//   auto installation = client.currentInstallation();  // nothing when the identity cannot be kept
//   installation->setDeviceTokenFromData(token);
//   installation->setChannels({"marlune"});
//   registration.saveInBackground(installation);
//
// The client's configuration is read once, here: a client configured again needs a new registration.
class PushRegistration final {
 public:
  // The options' CA file defaults to the one the client is configured with.
  PushRegistration(BackendClient& client, PushRegistrationServices services,
                   BackendTransportOptions options = {});
  // Saves still under way are cancelled (see InstallationSaver), then the transport stops.
  ~PushRegistration();
  PushRegistration(const PushRegistration&) = delete;
  PushRegistration& operator=(const PushRegistration&) = delete;

  // Returns at once; the completion, when given, is called on the main thread after the record is stored.
  void saveInBackground(const std::shared_ptr<InstallationRecord>& record, SaveCompletion completion = {});

 private:
  RequestEnvelope envelope_;
  BackendTransport transport_;
  InstallationSaver saver_;  // declared last: stopped before the transport it sends through
};

}  // namespace farrowcast
