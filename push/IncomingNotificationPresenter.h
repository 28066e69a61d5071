#pragma once

#include <filesystem>

#include "push/IncomingPushDecision.h"

namespace farrowcast {

// What the platform does for an incoming push on screen and speaker. The backend client decides; this only
// carries the decision out. Every call comes on the main thread and returns without waiting for the user.
class IncomingNotificationPresenter {
 public:
  virtual ~IncomingNotificationPresenter() = default;

  // Whether the app is in front of the user; Unreported where the platform cannot tell.
  virtual ApplicationState applicationState() const = 0;
  // The folder of the sound files a push may name (the app's resources).
  virtual std::filesystem::path soundsFolder() const = 0;

  virtual void showAlert(const IncomingAlert& alert) = 0;
  // Starts a sound file from the sounds folder.
  virtual void playSound(const std::filesystem::path& file) = 0;
  virtual void vibrate() = 0;
};

}  // namespace farrowcast
