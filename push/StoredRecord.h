#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "push/UtcTime.h"

namespace farrowcast {

// A record's confirmed state as kept on the device between launches: never its pending changes.
struct StoredRecord {
  std::string className;
  std::optional<std::string> objectId;
  std::optional<UtcTime> createdAt;
  std::optional<UtcTime> updatedAt;
  nlohmann::json values = nlohmann::json::object();

  // The file's text, recording the application identifier it is written under.
  std::string toFileText(std::string_view applicationId) const;
  // Reads a file written by toFileText under the same application identifier; nothing for any other
  // text: damaged, truncated, of the wrong shape, of another class or another application, or with a
  // value nested deeper than a record holds.
  static std::optional<StoredRecord> fromFileText(std::string_view text, std::string_view applicationId);
  // The application identifier a stored file names, even when the rest of it is damaged.
  static std::optional<std::string> applicationIdOf(std::string_view text);

  bool operator==(const StoredRecord&) const = default;
};

}  // namespace farrowcast
