/*
 * Exits with a display-free run's status when one is given, else starts the application with the
 * build's settings.
 */
#include "app/AppLaunch.h"
#include "app/LaunchSettings.h"
#include "app/NotifyCommand.h"

int main(int argc, char** argv) {
  if (const auto status = farrowcast::runWithoutDisplayIfAsked(argc, argv)) {
    return *status;
  }
  return farrowcast::runApplication(argc, argv, farrowcast::LaunchSettings::fromBuild());
}
