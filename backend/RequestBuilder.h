#pragma once

#include <variant>

#include "backend/BackendCommand.h"
#include "backend/BackendError.h"
#include "backend/HttpRequest.h"

namespace farrowcast {

// Turns a command into the request of one attempt; each call signs afresh. Fails, without sending
// anything, when the client is not configured or a parameter cannot be written as JSON.
class RequestBuilder {
 public:
  virtual ~RequestBuilder() = default;
  virtual std::variant<HttpRequest, BackendError> buildRequest(const BackendCommand& command) const = 0;
};

}  // namespace farrowcast
