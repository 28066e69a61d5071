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

  // Writes the three files into the folder; returns nothing and sets the error text on failure.
  static std::optional<TlsCertificates> generate(const std::filesystem::path& folder, std::string& error);
};

}  // namespace farrowcast::devserver
