#include "app/AppLaunch.h"
#include "app/LaunchSettings.h"

int main(int argc, char** argv) {
  return farrowcast::runApplication(argc, argv, farrowcast::LaunchSettings::fromBuild());
}
