#include "push/SaveSteps.h"

#include "backend/ReplyReader.h"
#include "push/InstallationFields.h"
#include "push/RecordSaveAccess.h"
#include "push/RecordValue.h"
#include "push/StoredRecord.h"
#include "push/UtcTime.h"

namespace farrowcast::save_steps {
namespace {

// A save reply comes through the reply reader: the deepest value a record keeps, inside the reply's
// object, its "result" and that result's "data", must still be read, and nothing deeper is.
static_assert(ReplyReader::kMaximumNesting == record_value::kMaximumNesting + 3);

// Non-empty text, the only form an identifier can take.
std::optional<std::string> identifierFrom(const nlohmann::json& value) {
  if (!value.is_string() || value.get_ref<const std::string&>().empty())
    return std::nullopt;
  return value.get<std::string>();
}

std::optional<UtcTime> timeFrom(const nlohmann::json& value, UtcTimeForm form) {
  if (!value.is_string())
    return std::nullopt;
  return parseUtcTime(value.get_ref<const std::string&>(), form);
}

}  // namespace

nlohmann::json encodeChange(const FieldChange& change) {
  if (change.isRemove())
    return {{"__op", "Delete"}};
  return change.value();
}

BackendCommand buildCommand(const RecordSaveAccess& record, const ChangeSet& changes, UuidGenerator& uuids) {
  const auto& objectId = record.objectId();
  nlohmann::json data = nlohmann::json::object();
  if (objectId) {
    for (const auto& [key, change] : changes.changes())
      data[key] = encodeChange(change);
    data["objectId"] = *objectId;
  } else {
    // A create makes the whole record on the backend, whatever made the record new: a record taken back
    // from the device after a lost re-creation holds confirmed fields that its changes do not repeat.
    data = record.confirmedValues();
    changes.applyTo(data);
  }
  nlohmann::json params = {{"classname", record.className()}, {"data", std::move(data)}};
  return BackendCommand(objectId ? "update" : "create", std::move(params), std::nullopt, uuids);
}

std::optional<BackendError> mergeResult(RecordSaveAccess& record, const nlohmann::json& result) {
  if (!result.is_object()) {
    // Nothing says the backend kept the changes: they go out again with the next save.
    BackendError error;
    error.code = 0;
    error.message = "The reply to a save carried no record.";
    return error;
  }
  record.confirmFirstChangeSet();

  std::optional<UtcTime> replyCreated;
  std::optional<UtcTime> replyUpdated;
  const auto member = [&](const char* key) {
    const auto it = result.find(key);
    return it == result.end() ? nullptr : &*it;
  };
  if (const auto* id = member("id"); id && identifierFrom(*id))
    record.setObjectId(identifierFrom(*id));
  if (const auto* updated = member("updated_at"))
    replyUpdated = timeFrom(*updated, UtcTimeForm::kSeconds);
  if (const auto* created = member("created_at"))
    replyCreated = timeFrom(*created, UtcTimeForm::kSeconds);

  if (const auto* data = member("data"); data && data->is_object()) {
    for (const auto& [key, value] : data->items()) {
      if (key == "objectId") {
        if (auto id = identifierFrom(value))
          record.setObjectId(std::move(id));
      } else if (key == "createdAt") {
        if (auto time = timeFrom(value, UtcTimeForm::kMilliseconds))
          replyCreated = time;
      } else if (key == "updatedAt") {
        if (auto time = timeFrom(value, UtcTimeForm::kMilliseconds))
          replyUpdated = time;
      } else if (record_value::nestingDepth(value) <= record_value::kMaximumNesting) {
        // "ACL" among them: the record's access list as the backend keeps it. A value nested deeper could
        // not be stored and read again: only it is left out, and the identifier and times still count, so
        // that the next launch updates the object made rather than making another.
        record.setConfirmedValue(key, value);
      }
    }
  }
  if (replyCreated)
    record.setCreatedAt(replyCreated);
  if (replyUpdated)
    record.setUpdatedAt(replyUpdated);

  // A record created again keeps its earlier updated time otherwise, older than its creation.
  const auto created = record.createdAt();
  const auto updated = record.updatedAt();
  if (created && (!updated || (replyCreated && !replyUpdated && *updated < *created)))
    record.setUpdatedAt(created);
  record.clearNewFlag();
  return std::nullopt;
}

void adoptIdentifierStoredMeanwhile(RecordSaveAccess& record, const StoredRecord& stored) {
  if (record.objectId() || !stored.objectId)
    return;
  const auto storedId = stored.values.find(installation_field::kInstallationId);
  const auto currentId = record.currentValues().find(installation_field::kInstallationId);
  if (storedId != stored.values.end() && currentId != record.currentValues().end() && *currentId == *storedId)
    record.setObjectId(stored.objectId);
}

}  // namespace farrowcast::save_steps
