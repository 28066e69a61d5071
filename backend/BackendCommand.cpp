/*
 * Gives each command its own parameter object, replacing anything that is not a JSON object with
 * an empty one.
 */
#include "backend/BackendCommand.h"

#include "platform/UuidGenerator.h"

namespace farrowcast {

BackendCommand::BackendCommand(std::string operation, nlohmann::json params,
                               std::optional<std::string> sessionToken, UuidGenerator& uuids)
    : operation_(std::move(operation)),
      params_(params.is_object() ? std::move(params) : nlohmann::json::object()),
      sessionToken_(std::move(sessionToken)) {
  // Overwrites any caller-given uuid; the session token is added only when the parameters lack
  // one.
  params_["uuid"] = uuids.makeUuid();
  if (sessionToken_ && !params_.contains("session_token"))
    params_["session_token"] = *sessionToken_;
}

}  // namespace farrowcast
