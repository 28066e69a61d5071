/*
 * Builds the app's push backend connection from a configured client. The request envelope takes
 * the client's configuration, app information, clock and UUIDs. The transport sends through that
 * envelope, and the saver queues record saves over the transport.
 */
#include "push/PushRegistration.h"

#include "push/BackendClient.h"

namespace farrowcast {
namespace {

BackendTransportOptions withCaFile(BackendTransportOptions options,
                                   const BackendConfiguration& configuration) {
  // An explicitly given CA file is kept. Only an empty one falls back to the file the client is
  // configured with.
  if (options.extraCaFile.empty())
    options.extraCaFile = configuration.caFile;
  return options;
}

}  // namespace

PushRegistration::PushRegistration(BackendClient& client, PushRegistrationServices services,
                                   BackendTransportOptions options)
    : envelope_(
          client.configuration(),
          [&client] { return client.installationIdentifier().value_or(std::string()); },
          client.services().appInformation,
          RequestEnvelope::Services{client.services().clock, client.services().uuids, services.device,
                                    services.languages}),
      transport_(envelope_, client.services().log, services.mainThread, services.indicator,
                 withCaFile(std::move(options), client.configuration())),
      saver_(client, transport_, services.mainThread) {}

PushRegistration::~PushRegistration() = default;

void PushRegistration::saveInBackground(const std::shared_ptr<InstallationRecord>& record,
                                        SaveCompletion completion) {
  saver_.saveInBackground(record, std::move(completion));
}

}  // namespace farrowcast
