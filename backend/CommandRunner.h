#pragma once

#include "backend/BackendCommand.h"
#include "backend/BackendCommandResult.h"
#include "platform/Pending.h"

namespace farrowcast {

// Runs backend commands to their end, with retries; the transport implements it, tests may fake it.
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Returns at once; the outcome completes later on a background worker.
  virtual Pending<CommandOutcome> runCommand(BackendCommand command) = 0;
};

}  // namespace farrowcast
