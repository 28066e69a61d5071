#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace farrowcast {

// The app's information dictionary: name, build version and identifier, by their well-known keys.
class AppInformation final {
 public:
  static constexpr std::string_view kBundleName = "CFBundleName";
  static constexpr std::string_view kBundleVersion = "CFBundleVersion";
  static constexpr std::string_view kBundleIdentifier = "CFBundleIdentifier";

  AppInformation() = default;
  explicit AppInformation(std::map<std::string, std::string, std::less<>> entries);

  // This build's entries: "Farrowcast", the project version and the reverse-DNS identifier.
  static AppInformation forThisBuild();

  std::optional<std::string> entry(std::string_view key) const;

 private:
  std::map<std::string, std::string, std::less<>> entries_;
};

}  // namespace farrowcast
