/*
 * Returns the status of runWithoutDisplayIfAsked when it gives one; otherwise runs the application
 * with the build's launch settings.
 */
#include "app/launch/AppLaunch.h"
#include "app/launch/LaunchSettings.h"
#include "app/launch/NotifyCommand.h"

int main(int argc, char** argv) {
  if (const auto status = farrowcast::runWithoutDisplayIfAsked(argc, argv)) {
    return *status;
  }
  return farrowcast::runApplication(argc, argv, farrowcast::LaunchSettings::fromBuild());
}
