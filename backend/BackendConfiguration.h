#pragma once

#include <string>

namespace farrowcast {

// What the backend client is configured with at launch, plus the build's server settings.
struct BackendConfiguration {
  std::string applicationId;  // the OAuth consumer key; travels in every request
  std::string clientKey;      // the OAuth consumer secret; a secret: never logged, never sent
  std::string serverAddress;  // https://host[:port], no path, no trailing slash
  std::string caFile;         // optional extra PEM CA bundle; empty for the system store only

  bool isConfigured() const { return !applicationId.empty() && !clientKey.empty(); }
};

}  // namespace farrowcast
