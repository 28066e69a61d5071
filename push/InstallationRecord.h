#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "push/ChangeSet.h"
#include "push/SaveQueue.h"
#include "push/StoredRecord.h"
#include "push/UtcTime.h"

namespace farrowcast {

class AppInformation;
class IconBadge;
class RecordSaveAccess;
class SystemTimeZone;

// The platform services a record reads its automatic fields from; they outlive every record.
struct InstallationServices {
  SystemTimeZone& timeZone;
  IconBadge& iconBadge;
  const AppInformation& appInformation;
};

// This installation's record on the push backend, with change tracking: the confirmed values the backend
// last confirmed, the pending change sets made since (never empty; new changes go to the last one), and
// the current values, which are the confirmed ones with every pending set applied in order.
//
// Every public member takes the record's plain lock briefly and reaches nothing outside the record but
// its platform services, which never call back into it. The save's bookkeeping is not on this face: the
// saver reaches it through a RecordSaveAccess, which holds the lock for its whole life so that the steps
// of a save see and leave one state, and which those steps get instead of the record.
//
// The app's operations (setObject, removeObjectForKey, incrementKey, deleteRecord) refuse what an
// installation may not do by throwing std::invalid_argument, or InternalInconsistency for deleteRecord,
// and leave the record unchanged. The record's own writes (creation, automatic refresh, the token and
// channel setters, the save's bookkeeping) are not subject to those refusals.
class InstallationRecord final {
 public:
  // Refuses any class name but "_Installation" (std::invalid_argument).
  InstallationRecord(std::string_view className, InstallationServices services);
  // A record holding a stored confirmed state; new to the backend only when it has no identifier.
  InstallationRecord(const StoredRecord& stored, InstallationServices services);
  // A record made on the device for an installation: sets "deviceType" to "ios", "installationId" to the
  // given (lower-case) identifier and, when given, "deviceToken", all as changes.
  static std::shared_ptr<InstallationRecord> makeForInstallation(
      std::string_view installationId, const std::optional<nlohmann::json>& deviceToken,
      InstallationServices services);

  InstallationRecord(const InstallationRecord&) = delete;
  InstallationRecord& operator=(const InstallationRecord&) = delete;

  // --- Reads ---
  const std::string& className() const { return className_; }
  std::optional<std::string> objectId() const;
  std::optional<UtcTime> createdAt() const;
  std::optional<UtcTime> updatedAt() const;
  // True for a record made on the device until a save reply is merged, and again once the identifier is
  // cleared; such a record is saved even with no pending change.
  bool isNew() const;
  // The field's current value; nothing when absent. Reading "badge" refreshes it from the icon first.
  std::optional<nlohmann::json> objectForKey(std::string_view key);
  nlohmann::json currentValues() const;
  nlohmann::json confirmedValues() const;
  std::deque<ChangeSet> pendingChangeSets() const;
  // The confirmed state to keep on the device.
  StoredRecord storedState() const;

  // --- The app's changes, under the refusals ---
  void setObject(std::string_view key, const nlohmann::json& value);
  void removeObjectForKey(std::string_view key);
  // Atomic increments have no encoding in a save: always refused; "badge" with its own message.
  void incrementKey(std::string_view key);
  // Installations cannot be deleted: always refused (InternalInconsistency).
  void deleteRecord();

  // --- The record's own writes ---
  // Stores the bytes as lower-case hexadecimal text ("%02x" each, no separators) under "deviceToken".
  void setDeviceTokenFromData(std::span<const std::uint8_t> token);
  // Stores text given instead of bytes unchanged (std::invalid_argument when it is not UTF-8).
  void setDeviceTokenFromData(std::string_view token);
  void setChannels(std::vector<std::string> channels);
  // "timeZone", "badge", "appName", "appVersion", "appIdentifier" and the backend client version, in that
  // order, each set only when it differs from the current value (the bundle entries only when present).
  void refreshAutomaticFields();

 private:
  friend class RecordSaveAccess;

  // --- The save's bookkeeping; the caller holds mutex_ (through a RecordSaveAccess) ---
  // When the record is new or its last change set holds changes: returns that set, the changes this
  // save sends, and starts a new, empty last set for changes made from now on. Otherwise nothing: there
  // is nothing to send.
  std::optional<ChangeSet> takeChangesForSave();
  // A save succeeded: takes the first pending set off and applies it to the confirmed values (the
  // current values stay as they are). Returns the set taken.
  ChangeSet confirmFirstChangeSet();
  // A save failed: takes the first pending set off and folds it into the set that is now first, whose
  // own changes win. With one set only, that set stays as it is.
  void returnFirstChangeSet();
  // Clearing the identifier makes the record new again.
  void setObjectId(std::optional<std::string> objectId);
  // Stores a value the backend reported among the confirmed values, as it came.
  void setConfirmedValue(const std::string& key, nlohmann::json value);
  // Records a set of every current field to its current value, so that the next save carries them all.
  void setEveryCurrentFieldAgain();

  // --- Unlocked helpers; the caller holds mutex_ ---
  void setField(std::string_view key, nlohmann::json value);
  void removeField(std::string_view key);
  void setIfDifferent(std::string_view key, const nlohmann::json& value);
  void refreshBadge();
  void recomputeCurrentValues();

  const InstallationServices services_;
  const std::string className_;
  mutable std::mutex mutex_;
  std::optional<std::string> objectId_;
  std::optional<UtcTime> createdAt_;
  std::optional<UtcTime> updatedAt_;
  nlohmann::json confirmed_ = nlohmann::json::object();
  std::deque<ChangeSet> pending_{ChangeSet()};
  nlohmann::json current_ = nlohmann::json::object();
  bool isNew_ = true;
  SaveQueue saveQueue_;
};

}  // namespace farrowcast
