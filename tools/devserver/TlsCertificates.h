#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace farrowcast::devserver {

// A throwaway certificate authority and a 127.0.0.1 server certificate it signed, made for one run.
struct TlsCertificates {
  std::filesystem::path caCertificate;      // PEM; clients trust this
  std::filesystem::path serverCertificate;  // PEM
  std::filesystem::path serverKey;          // PEM, 0600

  // Writes the three files (absolute paths) into the folder; the CA key is never written, so nothing
  // else can be signed by this CA. Returns nothing and sets the error text on failure.
  static std::optional<TlsCertificates> generate(const std::filesystem::path& folder, std::string& error);
};

}  // namespace farrowcast::devserver
