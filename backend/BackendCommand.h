#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace farrowcast {

class UuidGenerator;

// One request to the push backend: an operation name and its parameters. The parameters are the
// command's own copy, with "uuid" fixed at creation (the same for every attempt) and "session_token"
// added when a session token is given and the parameters have none.
class BackendCommand final {
 public:
  BackendCommand(std::string operation, nlohmann::json params, std::optional<std::string> sessionToken,
                 UuidGenerator& uuids);

  const std::string& operation() const { return operation_; }
  const nlohmann::json& params() const { return params_; }
  const std::optional<std::string>& sessionToken() const { return sessionToken_; }

 private:
  std::string operation_;
  nlohmann::json params_;
  std::optional<std::string> sessionToken_;
};

}  // namespace farrowcast
