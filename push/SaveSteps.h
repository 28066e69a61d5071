#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/BackendCommand.h"
#include "backend/BackendError.h"
#include "push/ChangeSet.h"

namespace farrowcast {

class InstallationRecord;
class UuidGenerator;

// The record-facing halves of a save: the command it sends and the merge of its reply. The caller holds
// the record's lock around each.
namespace save_steps {

// A set change is sent as its JSON value, a remove as {"__op": "Delete"}.
nlohmann::json encodeChange(const FieldChange& change);
// "update" with the changes and "objectId" in "data" while the record has a backend identifier; else
// "create" with every field the record holds once the changes are applied.
BackendCommand buildCommand(const InstallationRecord& record, const ChangeSet& changes, UuidGenerator& uuids);
// Confirms the first pending change set and takes the identifier, times and reported values from the
// result. A result that is not a dictionary confirms nothing and gives the error to fail the save with.
std::optional<BackendError> mergeResult(InstallationRecord& record, const nlohmann::json& result);

}  // namespace save_steps
}  // namespace farrowcast
