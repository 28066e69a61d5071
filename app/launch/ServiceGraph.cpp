/*
 * Builds the services in member declaration order, so each constructor gets only those made before
 * it; the body then hands over the links that would point forward or loop: the notification
 * presenter, the backend's presenter and the push receiver.
 */
#include "app/launch/ServiceGraph.h"

#include <QDBusConnection>

#include "app/launch/AppFolders.h"
#include "app/launch/LaunchSettings.h"
#include "platform/PrivateFolder.h"

namespace farrowcast {

ServiceGraph::ServiceGraph(const LaunchSettings& settings, const AppFolders& folders, Log& log)
    : iconBadge_(PrivateFolder(folders.data), log),
      appInformation_(AppInformation::forThisBuild()),
      push_(iconBadge_, QDBusConnection::sessionBus(),
            {installedSoundsFolder(), appInformation_.entry(AppInformation::kBundleName)}),
      client_({folders.data, clock_, uuids_, timeZone_, push_.iconBadge(), appInformation_, log}),
      backend_(client_, {mainThread_, indicator_, device_, languages_}, settings.backend, settings.transport),
      application_(mainThread_, folders.data, settings.backend.isConfigured()),
      delegate_({backend_, audioSession_, log, settings.backend.applicationId, settings.backend.clientKey}) {
  // Set after construction, as the delegate is declared after the application object.
  application_.setDelegate(&delegate_);
  client_.setNotificationPresenter(&push_.presenter());
  // Payloads the backend hands over are presented by the client.
  backend_.setPresenter(
      [this](const nlohmann::json& payload) { client_.presentIncomingNotification(payload); });
  // Incoming push payloads go to the application object, which passes them on to its delegate.
  push_.setReceiver(
      [this](const nlohmann::json& payload) { application_.deliverRemoteNotification(payload); });
}

void ServiceGraph::finishLaunching() {
  delegate_.didFinishLaunchingWithOptions(application_);
}

}  // namespace farrowcast
