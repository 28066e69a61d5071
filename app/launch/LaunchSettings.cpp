/*
 * Copies the build's compiled-in addresses and backend credentials into one LaunchSettings; the
 * transport options keep their defaults.
 */
#include "app/launch/LaunchSettings.h"

#include "farrowcast/BuildSettings.h"

namespace farrowcast {

LaunchSettings LaunchSettings::fromBuild() {
  LaunchSettings settings;
  settings.feedAddress = build::kFeedAddress;
  settings.showSiteAddress = build::kShowSiteAddress;
  settings.contactMailAddress = build::kContactMailAddress;
  settings.backend = {build::kBackendApplicationId, build::kBackendClientKey, build::kBackendServerAddress,
                      build::kBackendCaFile};
  return settings;
}

}  // namespace farrowcast
