#pragma once

#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "push/FieldChange.h"

namespace farrowcast {

// The changes of a record's fields made since the previous set was closed, at most one per key: a later
// change of a key replaces the earlier one.
class ChangeSet final {
 public:
  using Changes = std::map<std::string, FieldChange, std::less<>>;

  void set(std::string key, nlohmann::json value);
  void remove(std::string key);

  bool empty() const { return changes_.empty(); }
  std::size_t size() const { return changes_.size(); }
  const Changes& changes() const { return changes_; }
  // The change recorded for the key, or null.
  const FieldChange* find(std::string_view key) const;

  // Applies every change to a JSON object of field values.
  void applyTo(nlohmann::json& values) const;
  // Takes the changes of an earlier set for every key this set does not change itself; this set's own,
  // later changes win.
  void absorbEarlier(const ChangeSet& earlier);

  bool operator==(const ChangeSet&) const = default;

 private:
  Changes changes_;
};

}  // namespace farrowcast
