#include "push/BackendClient.h"

#include <algorithm>
#include <cctype>

#include "farrowcast/BuildSettings.h"
#include "platform/UuidGenerator.h"
#include "push/InstallationFields.h"
#include "push/InstallationRecord.h"
#include "push/InternalInconsistency.h"

namespace farrowcast {
namespace field = installation_field;

BackendClient::BackendClient(BackendClientServices services) : services_(std::move(services)) {}

void BackendClient::configure(std::string applicationId, std::string clientKey) {
  configure(BackendConfiguration{std::move(applicationId), std::move(clientKey), build::kBackendServerAddress,
                                 build::kBackendCaFile});
}

void BackendClient::configure(BackendConfiguration configuration) {
  std::lock_guard installationLock(installationMutex_);
  std::lock_guard identifierLock(identifierMutex_);
  std::lock_guard configurationLock(configurationMutex_);
  if (!store_ || configuration.applicationId != configuration_.applicationId) {
    store_.emplace(services_.dataFolder / kFolderName, configuration.applicationId, services_.log);
    store_->discardIfWrittenForAnotherApplication();
    current_.reset();
    loadAttempted_ = false;
    installationId_.reset();
  }
  configuration_ = std::move(configuration);
}

BackendConfiguration BackendClient::configuration() const {
  std::lock_guard lock(configurationMutex_);
  return configuration_;
}

void BackendClient::requireConfigured() const {
  if (!configuration().isConfigured())
    throw InternalInconsistency(
        "The backend client must first be configured with the application identifier and client key");
}

std::shared_ptr<InstallationRecord> BackendClient::currentInstallation() {
  requireConfigured();
  std::lock_guard lock(installationMutex_);
  if (current_)
    return current_;

  std::optional<StoredRecord> loaded;
  if (!loadAttempted_) {
    loadAttempted_ = true;
    loaded = store_->loadRecord();
  }
  std::string identifier = installationIdentifierLocked();
  std::transform(identifier.begin(), identifier.end(), identifier.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

  const InstallationServices recordServices{services_.timeZone, services_.iconBadge,
                                            services_.appInformation};
  if (loaded) {
    const auto stored = loaded->values.find(field::kInstallationId);
    if (stored != loaded->values.end() && *stored == identifier) {
      current_ = std::make_shared<InstallationRecord>(*loaded, recordServices);
      return current_;
    }
  }
  std::optional<nlohmann::json> deviceToken;
  if (loaded) {
    if (const auto token = loaded->values.find(field::kDeviceToken); token != loaded->values.end())
      deviceToken = *token;
  }
  current_ = InstallationRecord::makeForInstallation(identifier, deviceToken, recordServices);
  return current_;
}

std::string BackendClient::installationIdentifier() {
  requireConfigured();
  return installationIdentifierLocked();
}

std::string BackendClient::installationIdentifierLocked() {
  std::lock_guard lock(identifierMutex_);
  if (installationId_)
    return *installationId_;
  installationId_ = store_->loadInstallationId();
  if (!installationId_) {
    installationId_ = services_.uuids.makeUuid();
    store_->storeInstallationId(*installationId_);
  }
  return *installationId_;
}

void BackendClient::storeInstallation(const InstallationRecord& record) {
  std::lock_guard lock(installationMutex_);
  if (current_.get() != &record)
    return;
  const StoredRecord state = record.storedState();
  store_->storeRecord(state);
}

}  // namespace farrowcast
