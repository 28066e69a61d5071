#pragma once

#include <nlohmann/json.hpp>

namespace farrowcast {

// One pending change of a record field: set it to a value (the null value included), or remove it.
class FieldChange final {
 public:
  static FieldChange set(nlohmann::json value) { return FieldChange(false, std::move(value)); }
  static FieldChange remove() { return FieldChange(true, nullptr); }

  bool isRemove() const { return remove_; }
  // The value set; null for a remove.
  const nlohmann::json& value() const { return value_; }

  bool operator==(const FieldChange&) const = default;

 private:
  FieldChange(bool remove, nlohmann::json value) : remove_(remove), value_(std::move(value)) {}

  bool remove_;
  nlohmann::json value_;
};

}  // namespace farrowcast
