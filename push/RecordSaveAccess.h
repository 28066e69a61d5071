#pragma once

#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "push/ChangeSet.h"
#include "push/UtcTime.h"

namespace farrowcast {

class InstallationRecord;
class InstallationSaver;
class SaveQueue;

// The save's way into a record's bookkeeping, which the record's public face does not offer. It holds the
// record's lock for as long as it lives, so that a save's steps see and leave one state; the steps get
// this object, not the record, and so cannot reach a public member that would take the lock again. Only
// the saver makes one, each for a few steps and never around anything that leaves the record.
class RecordSaveAccess final {
 public:
  RecordSaveAccess(const RecordSaveAccess&) = delete;
  RecordSaveAccess& operator=(const RecordSaveAccess&) = delete;

  // --- Reads; a reference lasts while the access does, until the next change made through it ---
  const std::string& className() const;
  const std::optional<std::string>& objectId() const;
  const std::optional<UtcTime>& createdAt() const;
  const std::optional<UtcTime>& updatedAt() const;
  const nlohmann::json& confirmedValues() const;
  const nlohmann::json& currentValues() const;
  // The changes of the oldest save under way (with those of earlier failed saves folded in).
  const ChangeSet& firstChangeSet() const;

  // --- Bookkeeping, as InstallationRecord describes each ---
  SaveQueue& saveQueue();
  std::optional<ChangeSet> takeChangesForSave();
  ChangeSet confirmFirstChangeSet();
  void returnFirstChangeSet();
  void setObjectId(std::optional<std::string> objectId);
  void setCreatedAt(std::optional<UtcTime> time);
  void setUpdatedAt(std::optional<UtcTime> time);
  void setConfirmedValue(const std::string& key, nlohmann::json value);
  // The backend knows the record now: later saves update it.
  void clearNewFlag();
  void setEveryCurrentFieldAgain();

 private:
  friend class InstallationSaver;

  explicit RecordSaveAccess(InstallationRecord& record);

  InstallationRecord& record_;
  std::unique_lock<std::mutex> lock_;
};

}  // namespace farrowcast
