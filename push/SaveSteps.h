#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/BackendCommand.h"
#include "backend/BackendError.h"
#include "push/ChangeSet.h"

namespace farrowcast {

class RecordSaveAccess;
class UuidGenerator;
struct StoredRecord;

// The record-facing halves of a save: the command it sends and the merge of its reply. Each works through
// the save's access to the record, which holds the record's lock.
namespace save_steps {

// A set change is sent as its JSON value, a remove as {"__op": "Delete"}.
nlohmann::json encodeChange(const FieldChange& change);
// "update" with the changes and "objectId" in "data" while the record has a backend identifier; else
// "create" with every field the record holds once the changes are applied.
BackendCommand buildCommand(const RecordSaveAccess& record, const ChangeSet& changes, UuidGenerator& uuids);
// Confirms the first pending change set and takes the identifier, times and reported values from the
// result, leaving out a reported value nested deeper than a record holds. A result that is not a dictionary
// confirms nothing and gives the error to fail the save with.
std::optional<BackendError> mergeResult(RecordSaveAccess& record, const nlohmann::json& result);
// Before a record without a backend identifier is created: takes the identifier of the record another
// launch stored meanwhile, when that one is for the same installation.
void adoptIdentifierStoredMeanwhile(RecordSaveAccess& record, const StoredRecord& stored);

}  // namespace save_steps
}  // namespace farrowcast
