#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace farrowcast {

// What the app is doing when a push arrives. A platform that cannot tell counts as active.
enum class ApplicationState { Active, Inactive, Background, Unreported };

struct IncomingAlert {
  std::string title;
  std::string message;
  std::string cancelButtonTitle = "OK";

  bool operator==(const IncomingAlert&) const = default;
};

// What to do with one incoming push. When `present` holds, exactly one sound follows: `soundFile` if set,
// otherwise the vibration.
struct IncomingPushDecision {
  bool present = false;
  std::optional<IncomingAlert> alert;
  std::optional<std::int64_t> badge;
  std::optional<std::filesystem::path> soundFile;

  bool vibrates() const { return present && !soundFile; }
};

// Decides, touching nothing but file metadata in `soundsFolder`, how a push payload is presented.
// `appName` is the "CFBundleName" entry; the sound is looked up as a regular file directly in `soundsFolder`.
IncomingPushDecision decideIncomingNotification(const nlohmann::json& payload, ApplicationState state,
                                                const std::optional<std::string>& appName,
                                                const std::filesystem::path& soundsFolder);

}  // namespace farrowcast
