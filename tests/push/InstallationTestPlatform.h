/*
 * Shared test wiring that gives push tests real desktop services over a single data folder, with a
 * recording log and fixed app information. ScopedTimeZone sets TZ for a scope so time-zone code
 * can be tested.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/AppInformation.h"
#include "platform/FileIconBadge.h"
#include "platform/IcuSystemTimeZone.h"
#include "platform/RandomUuidGenerator.h"
#include "platform/SystemClock.h"
#include "push/BackendClient.h"
#include "push/InstallationRecord.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/TempDir.h"

namespace farrowcast::test {

inline constexpr const char* kApplicationId = "TestApplicationId00000000000000000000000";
inline constexpr const char* kClientKey = "TestClientKey000000000000000000000000000";

// Sets TZ for the life of the object and restores the earlier value.
class ScopedTimeZone final {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // The old value is copied before setenv runs, because a later setenv may invalidate the
    // pointer that getenv returned.
    if (const char* old = std::getenv("TZ"))
      old_ = old;
    ::setenv("TZ", zone, 1);
  }
  ~ScopedTimeZone() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
  }
  // Leaves old_ untouched, so the destructor still restores the value from before construction.
  void change(const char* zone) { ::setenv("TZ", zone, 1); }

 private:
  std::optional<std::string> old_;
};

inline AppInformation testAppInformation() {
  return AppInformation({{"CFBundleName", "Farrowcast"},
                         {"CFBundleVersion", "0.1.0"},
                         {"CFBundleIdentifier", "org.farrowcast.Farrowcast"}});
}

// The desktop's own services over one data folder, as a process of the app would hold them.
struct InstallationTestPlatform {
  explicit InstallationTestPlatform(const std::filesystem::path& dataFolder,
                                    AppInformation information = testAppInformation())
      : folder(dataFolder), badge(PrivateFolder(dataFolder), log), appInformation(std::move(information)) {}

  // The record side gets the zone, badge and app information; the backend client also gets the
  // folder, clock, UUID generator and log.
  InstallationServices recordServices() { return {zone, badge, appInformation}; }
  BackendClientServices clientServices() { return {folder, clock, uuids, zone, badge, appInformation, log}; }

  std::filesystem::path folder;
  RecordingLog log;
  IcuSystemTimeZone zone;
  FileIconBadge badge;
  AppInformation appInformation;
  RandomUuidGenerator uuids;
  SystemClock clock;
};

}  // namespace farrowcast::test
