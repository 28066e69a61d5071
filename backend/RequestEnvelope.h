#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "backend/BackendConfiguration.h"
#include "backend/FixedHeaderValues.h"
#include "backend/RequestBuilder.h"
#include "platform/AppInformation.h"

namespace farrowcast {

class Clock;
class DeviceInformation;
class PreferredLanguages;
class UuidGenerator;

// Builds the signed HTTPS request of one attempt: POST to <server>/2/<operation>, a compact JSON body with
// the common members, the fixed headers and a fresh OAuth signature. Safe to call from several threads.
class RequestEnvelope final : public RequestBuilder {
 public:
  static constexpr int kApiVersion = 2;

  // The services a request is built from. They must outlive the envelope and be safe to call from the
  // threads that build requests.
  struct Services {
    const Clock& clock;
    UuidGenerator& uuids;
    const DeviceInformation& device;
    const PreferredLanguages& languages;
  };

  // The installation identifier is read for every request, as stored (upper case).
  RequestEnvelope(BackendConfiguration configuration, std::function<std::string()> installationId,
                  AppInformation app, Services services);

  std::variant<HttpRequest, BackendError> buildRequest(const BackendCommand& command) const override;

  // Computed on first use, once for the envelope's life, which is the process's: the transport keeps one.
  const FixedHeaderValues& fixedHeaderValues() const;

 private:
  BackendConfiguration configuration_;
  std::function<std::string()> installationId_;
  AppInformation app_;
  Services services_;
  mutable std::once_flag fixedOnce_;
  mutable FixedHeaderValues fixed_;
};

}  // namespace farrowcast
