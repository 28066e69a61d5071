// The app's process as the installed binary runs it, with the show and the backend taken from the
// environment instead of the build, so that tests can point it at loopback servers:
//   FARROWCAST_TEST_FEED           the feed address
//   FARROWCAST_TEST_BACKEND        https://127.0.0.1:PORT of the backend emulator (optional)
//   FARROWCAST_TEST_CA             its CA file
//   FARROWCAST_TEST_APP_ID, FARROWCAST_TEST_CLIENT_KEY
//   FARROWCAST_TEST_BASE_DELAY_MS  the pause before a second attempt
// The arguments are the app's own. Once the main window has first been painted the driver prints the line
// "window painted" on stdout (WindowPaintReporter), so that tests know when the event loop has taken over.

#include <chrono>
#include <cstdlib>
#include <string>

#include "app/launch/AppLaunch.h"
#include "app/launch/LaunchSettings.h"

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
  farrowcast::LaunchSettings settings;
  settings.feedAddress = environment("FARROWCAST_TEST_FEED");
  settings.showSiteAddress = "http://127.0.0.1:9/";
  settings.contactMailAddress = "show@farrowcast.invalid";
  settings.backend = {environment("FARROWCAST_TEST_APP_ID"), environment("FARROWCAST_TEST_CLIENT_KEY"),
                      environment("FARROWCAST_TEST_BACKEND"), environment("FARROWCAST_TEST_CA")};
  if (const std::string delay = environment("FARROWCAST_TEST_BASE_DELAY_MS"); !delay.empty()) {
    settings.transport.baseDelay = std::chrono::milliseconds(std::stoi(delay));
  }
  return farrowcast::runApplication(argc, argv, settings);
}
