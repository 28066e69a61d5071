/*
 * Gives a save the record's private state while the access holds the record's mutex. The mutex is
 * taken in the constructor and released when the access is destroyed. Reads return references into
 * the record itself. Changes either assign a field directly or call the record's own bookkeeping,
 * which then runs under the lock already held.
 */
#include "push/RecordSaveAccess.h"

#include "push/InstallationRecord.h"

namespace farrowcast {

// The lock is taken here, after record_ is bound. Only one access to a record may live on a thread
// at a time, since a std::mutex cannot be locked twice by its owner.
RecordSaveAccess::RecordSaveAccess(InstallationRecord& record) : record_(record), lock_(record.mutex_) {}

const std::string& RecordSaveAccess::className() const {
  return record_.className_;
}

const std::optional<std::string>& RecordSaveAccess::objectId() const {
  return record_.objectId_;
}

const std::optional<UtcTime>& RecordSaveAccess::createdAt() const {
  return record_.createdAt_;
}

const std::optional<UtcTime>& RecordSaveAccess::updatedAt() const {
  return record_.updatedAt_;
}

const nlohmann::json& RecordSaveAccess::confirmedValues() const {
  return record_.confirmed_;
}

const nlohmann::json& RecordSaveAccess::currentValues() const {
  return record_.current_;
}

// Reads the front of the pending list, so at least one change set must be pending when this is
// called.
const ChangeSet& RecordSaveAccess::firstChangeSet() const {
  return record_.pending_.front();
}

SaveQueue& RecordSaveAccess::saveQueue() {
  return record_.saveQueue_;
}

std::optional<ChangeSet> RecordSaveAccess::takeChangesForSave() {
  return record_.takeChangesForSave();
}

ChangeSet RecordSaveAccess::confirmFirstChangeSet() {
  return record_.confirmFirstChangeSet();
}

void RecordSaveAccess::returnFirstChangeSet() {
  record_.returnFirstChangeSet();
}

void RecordSaveAccess::setObjectId(std::optional<std::string> objectId) {
  record_.setObjectId(std::move(objectId));
}

void RecordSaveAccess::setCreatedAt(std::optional<UtcTime> time) {
  record_.createdAt_ = time;
}

void RecordSaveAccess::setUpdatedAt(std::optional<UtcTime> time) {
  record_.updatedAt_ = time;
}

void RecordSaveAccess::setConfirmedValue(const std::string& key, nlohmann::json value) {
  record_.setConfirmedValue(key, std::move(value));
}

void RecordSaveAccess::clearNewFlag() {
  record_.isNew_ = false;
}

void RecordSaveAccess::setEveryCurrentFieldAgain() {
  record_.setEveryCurrentFieldAgain();
}

}  // namespace farrowcast
