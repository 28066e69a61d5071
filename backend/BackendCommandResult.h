#pragma once

#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "backend/BackendError.h"

namespace farrowcast {

// The successful outcome of one exchange: the reply's "result" member and the whole body as text.
struct BackendCommandResult {
  nlohmann::json result;
  std::string resultText;
};

// What a command or one attempt of it ends with.
using CommandOutcome = std::variant<BackendCommandResult, BackendError>;

}  // namespace farrowcast
