#pragma once

#include <string>

#include "backend/BackendConfiguration.h"
#include "backend/BackendTransport.h"

namespace farrowcast {

// What one launch runs against: the show and the push backend. The app takes the build's settings; test
// drivers point it at loopback servers.
struct LaunchSettings {
  std::string feedAddress;
  std::string showSiteAddress;
  std::string contactMailAddress;
  BackendConfiguration backend;  // empty identifier or key: a build without a push backend
  BackendTransportOptions transport;

  static LaunchSettings fromBuild();
};

}  // namespace farrowcast
