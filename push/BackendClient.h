#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "backend/BackendConfiguration.h"
#include "push/InstallationStore.h"

namespace farrowcast {

class AppInformation;
class Clock;
class IconBadge;
class IncomingNotificationPresenter;
class InstallationRecord;
class Log;
class SystemTimeZone;
class UuidGenerator;

// The platform services the client stands on; every one outlives the client and its records.
struct BackendClientServices {
  std::filesystem::path
      dataFolder;  // the app's private data folder; the client keeps its files in a sub-folder
  Clock& clock;
  UuidGenerator& uuids;
  SystemTimeZone& timeZone;
  IconBadge& iconBadge;
  const AppInformation& appInformation;
  Log& log;
};

// The push backend client: its configuration and the process's one current installation record.
//
// Locks, outermost first: the installation lock (the current-installation slot, the one-time load and
// every write of the stored record), the store's folder lock (shared with other processes), then a
// record's own lock, taken only to read the state to store; the identifier and configuration locks are
// innermost and never held while taking another.
class BackendClient final {
 public:
  static constexpr const char* kFolderName = "backend";

  explicit BackendClient(BackendClientServices services);

  // Keeps the configuration for every later request, with this build's server address and CA file.
  // Files written under another application identifier are discarded, and with them the identifier and
  // record this process held.
  void configure(std::string applicationId, std::string clientKey);
  void configure(BackendConfiguration configuration);
  BackendConfiguration configuration() const;

  // The process's one installation record, loaded or made on first use; safe from any thread. Nothing
  // (logged) when this launch cannot read or keep the installation's identity: a file there that cannot
  // be read, or a new identifier that cannot be stored. Registering then would make a backend object no
  // later launch could find again; a later call tries again. Before configure: InternalInconsistency.
  std::shared_ptr<InstallationRecord> currentInstallation();
  // The installation identifier exactly as stored (upper case as made), made and stored on first use;
  // nothing (logged) as above. Before configure: InternalInconsistency.
  std::optional<std::string> installationIdentifier();
  // Writes the record's confirmed state as the stored current installation (after every save attempt).
  // Takes the installation lock, then the record's. A record that is no longer current is not written.
  void storeInstallation(const InstallationRecord& record);
  // The turn of one launch to create the installation on the backend.
  struct CreationTurn {
    // The creation lock, until closed; the save closes it once its outcome is stored.
    FileDescriptor lock;
    // The record stored meanwhile by another launch, when it has a backend identifier; the save takes
    // that identifier when the record is for the same installation.
    std::optional<StoredRecord> storedMeanwhile;
  };
  // Before a record without a backend identifier is created: waits for the other launches of the app
  // that are creating it (until `cancelled` says so), then reads what they stored meanwhile. Nothing when
  // cancelled or the lock failed (logged).
  std::optional<CreationTurn> awaitCreation(const std::function<bool()>& cancelled);

  // The platform's side of presenting pushes; it outlives the client, or is replaced (null: none) first.
  // Main thread only, like presenting.
  void setNotificationPresenter(IncomingNotificationPresenter* presenter);
  // Presents a push payload as it arrived: while the app is active an alert titled with the app's name,
  // the icon badge and one sound or the vibration, in that order; in any other state, or with no
  // presenter, nothing at all. Needs no configuration; stores and sends nothing.
  void presentIncomingNotification(const nlohmann::json& payload);

  const BackendClientServices& services() const { return services_; }

 private:
  void requireConfigured() const;
  // With the folder's lock held.
  std::optional<std::string> installationIdentifierLocked();

  const BackendClientServices services_;
  IncomingNotificationPresenter* presenter_ = nullptr;  // main thread only

  std::mutex installationMutex_;
  std::shared_ptr<InstallationRecord> current_;
  bool loadAttempted_ = false;
  std::optional<InstallationStore> store_;  // replaced only by configure, under all three locks

  std::mutex identifierMutex_;
  std::optional<std::string> installationId_;

  mutable std::mutex configurationMutex_;
  BackendConfiguration configuration_;
};

}  // namespace farrowcast
