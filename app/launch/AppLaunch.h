#pragma once

namespace farrowcast {

struct LaunchSettings;

// The whole life of the app's process, in named steps: the process set-up, the single instance, the service
// graph and the delegate's launch sequence, the first window behind the splash, the lifecycle hooks, the
// event loop. Returns the exit status.
int runApplication(int argc, char** argv, const LaunchSettings& settings);

}  // namespace farrowcast
