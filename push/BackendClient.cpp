/*
 * Keeps the backend configuration, the installation store in a folder tied to the application id,
 * and the process's current installation record. configure replaces the store when the application
 * id changes. currentInstallation and installationIdentifier read or make the identity under the
 * store's folder lock, which other launches share, and cache the identifier and record in memory.
 * storeInstallation writes the current record back, and awaitCreation takes turns with other
 * launches by polling a creation lock. Presenting pushes only consults the presenter, the app
 * information and the icon badge.
 */
#include "push/BackendClient.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "farrowcast/BuildSettings.h"
#include "platform/AppInformation.h"
#include "platform/IconBadge.h"
#include "platform/Log.h"
#include "platform/UuidGenerator.h"
#include "push/IncomingNotificationPresenter.h"
#include "push/IncomingPushDecision.h"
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
  // All three locks are held so that no caller sees store_ replaced while it reads the record, the
  // identifier or the configuration.
  std::lock_guard installationLock(installationMutex_);
  std::lock_guard identifierLock(identifierMutex_);
  std::lock_guard configurationLock(configurationMutex_);
  // With the same application id, the store and the cached identity stay; only the key and the
  // addresses change.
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
  // Other launches of the app share the files: read and make the identity under the folder's lock.
  const auto folderLock = store_->lock();
  if (const auto* error = std::get_if<StoreError>(&folderLock)) {
    services_.log.write("Could not lock the installation store: " + error->reason);
    return nullptr;
  }

  std::optional<StoredRecord> loaded;
  // A Failed read returns before the flag is set, so a later call reads again; any other error,
  // such as no file, counts as loaded with nothing.
  if (!loadAttempted_) {
    auto read = store_->loadRecord();
    if (auto* record = std::get_if<StoredRecord>(&read)) {
      loaded = std::move(*record);
    } else if (const auto& error = std::get<StoreError>(read); error.kind == StoreError::Kind::Failed) {
      services_.log.write("Could not read the stored installation: " + error.reason);
      return nullptr;
    }
    loadAttempted_ = true;
  }
  std::optional<std::string> identifier = installationIdentifierLocked();
  if (!identifier)
    return nullptr;
  // Identifiers are made in upper case, but the record and the comparison below use lower case, so
  // a stored "0A1B…" becomes "0a1b…".
  std::transform(identifier->begin(), identifier->end(), identifier->begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

  const InstallationServices recordServices{services_.timeZone, services_.iconBadge,
                                            services_.appInformation};
  if (loaded) {
    const auto stored = loaded->values.find(field::kInstallationId);
    // The stored record is kept only when it belongs to this identifier; otherwise a new record is
    // made that keeps only the stored device token.
    if (stored != loaded->values.end() && *stored == *identifier) {
      current_ = std::make_shared<InstallationRecord>(*loaded, recordServices);
      return current_;
    }
  }
  std::optional<nlohmann::json> deviceToken;
  if (loaded) {
    if (const auto token = loaded->values.find(field::kDeviceToken); token != loaded->values.end())
      deviceToken = *token;
  }
  current_ = InstallationRecord::makeForInstallation(*identifier, deviceToken, recordServices);
  return current_;
}

std::optional<std::string> BackendClient::installationIdentifier() {
  requireConfigured();
  {
    // The fast path takes only the identifier lock and releases it before the folder lock, so the
    // folder lock is never taken inside it.
    std::lock_guard lock(identifierMutex_);
    if (installationId_)
      return installationId_;
  }
  // The folder's lock comes before the identifier's, as in currentInstallation.
  const auto folderLock = store_->lock();
  if (const auto* error = std::get_if<StoreError>(&folderLock)) {
    services_.log.write("Could not lock the installation store: " + error->reason);
    return std::nullopt;
  }
  return installationIdentifierLocked();
}

std::optional<std::string> BackendClient::installationIdentifierLocked() {
  std::lock_guard lock(identifierMutex_);
  // Checked again because another thread may have filled the identifier while this one waited for
  // the folder lock.
  if (installationId_)
    return installationId_;
  auto read = store_->loadInstallationId();
  if (auto* stored = std::get_if<std::string>(&read)) {
    installationId_ = std::move(*stored);
    return installationId_;
  }
  const StoreError& error = std::get<StoreError>(read);
  if (error.kind == StoreError::Kind::Failed) {
    // Taking an unreadable identifier for a missing one would replace this device's identity.
    services_.log.write("Could not read the installation identifier: " + error.reason);
    return std::nullopt;
  }
  std::string made = services_.uuids.makeUuid();
  // A damaged file is replaced; otherwise the first launch to create the file wins and the others read it.
  auto stored = error.kind == StoreError::Kind::Damaged ? store_->storeInstallationId(made)
                                                        : store_->createInstallationId(made);
  // When the create answers AlreadyExists, the identifier read back from the file replaces the one
  // just made; if that read fails, nothing is returned.
  if (stored && stored->kind == StoreError::Kind::AlreadyExists) {
    read = store_->loadInstallationId();
    if (auto* winner = std::get_if<std::string>(&read)) {
      installationId_ = std::move(*winner);
      return installationId_;
    }
    services_.log.write("Could not read the installation identifier: " + std::get<StoreError>(read).reason);
    return std::nullopt;
  }
  if (stored)
    return std::nullopt;  // logged by the store; an identifier that is not kept is not used
  // Reached only when the store reported success; the identifier then stays cached until configure
  // switches to another application.
  installationId_ = std::move(made);
  return installationId_;
}

void BackendClient::storeInstallation(const InstallationRecord& record) {
  std::lock_guard lock(installationMutex_);
  // Compared by address, so a record that configure has dropped cannot overwrite the file of the
  // current one.
  if (current_.get() != &record)
    return;
  const auto folderLock = store_->lock();
  if (const auto* error = std::get_if<StoreError>(&folderLock)) {
    services_.log.write("Could not lock the installation store: " + error->reason);
    return;
  }
  const StoredRecord state = record.storedState();
  store_->storeRecord(state);
}

std::optional<BackendClient::CreationTurn> BackendClient::awaitCreation(
    const std::function<bool()>& cancelled) {
  std::optional<FileDescriptor> creation;
  for (;;) {
    {
      std::lock_guard lock(installationMutex_);
      // The installation lock is held only for each non-blocking attempt and is released during
      // the 20 ms sleep, so other threads can store records meanwhile; AlreadyExists means another
      // launch holds the creation lock.
      auto taken = store_->lockCreation(PrivateFolder::Wait::DontBlock);
      if (auto* held = std::get_if<FileDescriptor>(&taken)) {
        creation = std::move(*held);
      } else if (const auto& error = std::get<StoreError>(taken);
                 error.kind != StoreError::Kind::AlreadyExists) {
        services_.log.write("Could not lock the installation store: " + error.reason);
        return std::nullopt;
      }
    }
    if (creation)
      break;
    if (cancelled())
      return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  // Another launch may have created this installation while this one waited.
  CreationTurn turn{std::move(*creation), std::nullopt};
  std::lock_guard lock(installationMutex_);
  const auto folderLock = store_->lock();
  // Without the folder lock the turn is still granted, since the creation lock is already held,
  // but nothing is read as stored meanwhile.
  if (std::holds_alternative<StoreError>(folderLock))
    return turn;
  auto read = store_->loadRecord();
  // A stored record without a backend object id is ignored here.
  if (auto* stored = std::get_if<StoredRecord>(&read); stored && stored->objectId)
    turn.storedMeanwhile = std::move(*stored);
  return turn;
}

void BackendClient::setNotificationPresenter(IncomingNotificationPresenter* presenter) {
  presenter_ = presenter;
}

void BackendClient::presentIncomingNotification(const nlohmann::json& payload) {
  // Without a presenter nothing is decided, not even the badge.
  if (presenter_ == nullptr)
    return;
  const IncomingPushDecision decision = decideIncomingNotification(
      payload, presenter_->applicationState(), services_.appInformation.entry(AppInformation::kBundleName),
      presenter_->soundsFolder());
  if (!decision.present)
    return;
  if (decision.alert)
    presenter_->showAlert(*decision.alert);
  if (decision.badge)
    services_.iconBadge.setBadgeNumber(*decision.badge);
  // Whenever the decision presents, exactly one of the sound or the vibration follows.
  if (decision.soundFile)
    presenter_->playSound(*decision.soundFile);
  else
    presenter_->vibrate();
}

}  // namespace farrowcast
