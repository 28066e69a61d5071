/*
 * Runs the launch and passes the application's notification callbacks on to the push backend and
 * the log: the launch configures the backend before asking for a token, a token answer fills the
 * installation record and saves it in the background, and arriving pushes go to the backend to
 * present.
 */
#include "app/delegate/AppDelegate.h"

#include "app/delegate/Application.h"
#include "app/delegate/AudioSession.h"
#include "app/delegate/PushBackend.h"
#include "platform/Log.h"
#include "push/InstallationRecord.h"

namespace farrowcast {

AppDelegate::AppDelegate(AppDelegateServices services) : services_(std::move(services)) {}

bool AppDelegate::didFinishLaunchingWithOptions(Application& application) {
  // Configure comes first because the backend requires it before any other call, and the token
  // answer later relies on it.
  services_.backend.configure(services_.applicationId, services_.clientKey);
  application.registerForRemoteNotificationTypes(kRemoteNotificationTypes);
  // Playback goes on whatever the session answers.
  (void)services_.audioSession.setCategory(AudioSession::Category::Playback);
  (void)services_.audioSession.setActive(true);
  return true;
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(
    Application&, std::span<const std::uint8_t> deviceToken) {
  const auto installation = services_.backend.currentInstallation();
  if (!installation)
    return;  // the identity could not be kept this launch (logged): nothing is registered
  installation->setDeviceTokenFromData(deviceToken);
  // The installation lists the single channel kChannel.
  installation->setChannels({kChannel});
  services_.backend.saveInBackground(installation);
}

void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(Application&,
                                                                   const RegistrationError& error) {
  // The simulator code gets its own message; any other failure logs the error's description as
  // given.
  if (error.code == kSimulatorErrorCode) {
    services_.log.write("Push notifications are not supported in the iOS Simulator.");
  } else {
    services_.log.write("application:didFailToRegisterForRemoteNotificationsWithError: " + error.description);
  }
}

void AppDelegate::didReceiveRemoteNotification(Application&, const nlohmann::json& payload) {
  services_.backend.presentIncomingNotification(payload);
}

}  // namespace farrowcast
