#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace farrowcast {

// The failed outcome of one exchange with the push backend.
struct BackendError {
  // The one error domain of this transport.
  static constexpr const char* kDomain = "FarrowcastBackendErrorDomain";
  // No reply, a status outside 200-299, or a reply of the wrong media type.
  static constexpr long kConnectionFailed = 100;
  // The backend does not know the record.
  static constexpr long kObjectNotFound = 101;
  // No request could be built (client not configured, parameters not serialisable); never retried.
  static constexpr long kRequestNotBuilt = -1;

  long code = 0;
  std::optional<std::string> message;
  // Error reply: the whole reply object. Transport failure: "code", "error", "temporary". Unreadable: {}.
  nlohmann::json details = nlohmann::json::object();

  // "temporary" in details counts when true or a non-zero number.
  bool isTemporary() const;
};

}  // namespace farrowcast
