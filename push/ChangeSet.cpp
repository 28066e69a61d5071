/*
 * Holds a record's pending field changes in a key-ordered map, one per key; applyTo writes them
 * onto a JSON object, and absorbEarlier merges in an older set.
 */
#include "push/ChangeSet.h"

namespace farrowcast {

void ChangeSet::set(std::string key, nlohmann::json value) {
  changes_.insert_or_assign(std::move(key), FieldChange::set(std::move(value)));
}

void ChangeSet::remove(std::string key) {
  changes_.insert_or_assign(std::move(key), FieldChange::remove());
}

const FieldChange* ChangeSet::find(std::string_view key) const {
  const auto it = changes_.find(key);
  return it == changes_.end() ? nullptr : &it->second;
}

void ChangeSet::applyTo(nlohmann::json& values) const {
  for (const auto& [key, change] : changes_) {
    if (change.isRemove())
      values.erase(key);
    else
      values[key] = change.value();
  }
}

// try_emplace keeps this set's own entry: this {a: remove} absorbing {a: 1, b: 2} gives {a:
// remove, b: 2}.
void ChangeSet::absorbEarlier(const ChangeSet& earlier) {
  for (const auto& [key, change] : earlier.changes_)
    changes_.try_emplace(key, change);
}

}  // namespace farrowcast
