#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace farrowcast::bench {

// What a process held and how long it took, at the moment it first painted its main window.
struct LaunchFigures {
  std::chrono::duration<double> toFirstPaint{};
  // User and system CPU time spent by then: on a busy machine a steadier measure than the wall clock.
  std::chrono::duration<double> cpu{};
  // From /proc/PID/status.
  long rssKiB = 0;
  long rssAnonKiB = 0;
  long rssFileKiB = 0;
  // Resident KiB per mapped file (libraries, fonts, ...), from /proc/PID/smaps; filled when asked for.
  std::map<std::string, long> mappedFileKiB;
};

// Starts argv[0] with exactly `environment`, waits for the line "window painted" on its standard output
// (printed by WindowPaintReporter, compiled in or preloaded), measures it, and kills it. Its standard
// error goes nowhere. Throws std::runtime_error when it ends or stays silent for `patience` first.
LaunchFigures launchToFirstPaint(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& environment, bool withMappedFiles = false,
                                 std::chrono::seconds patience = std::chrono::seconds(120));

// This process's environment without the variables that start with any of `prefixes`.
std::vector<std::string> environmentWithout(const std::vector<std::string>& prefixes);

}  // namespace farrowcast::bench
