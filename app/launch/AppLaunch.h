#pragma once

namespace farrowcast {

struct LaunchSettings;

// The whole life of the app's process: the application object, the launch sequence, the splash during the
// first feed read, the main window, the event loop. Returns the exit status.
int runApplication(int argc, char** argv, const LaunchSettings& settings);

}  // namespace farrowcast
