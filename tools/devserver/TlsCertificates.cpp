#include "tools/devserver/TlsCertificates.h"

namespace farrowcast::devserver {

std::optional<TlsCertificates> TlsCertificates::generate(const std::filesystem::path&, std::string& error) {
  error = "not implemented yet";
  return std::nullopt;
}

}  // namespace farrowcast::devserver
