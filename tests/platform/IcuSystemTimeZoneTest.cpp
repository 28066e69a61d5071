#include "platform/IcuSystemTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace farrowcast {
namespace {

class IcuSystemTimeZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ"))
      saved_ = tz;
  }
  void TearDown() override {
    if (saved_)
      ::setenv("TZ", saved_->c_str(), 1);
    else
      ::unsetenv("TZ");
  }

 private:
  std::optional<std::string> saved_;
};

// A zone changed while the program runs is seen on the next call, in each form TZ may take.
TEST_F(IcuSystemTimeZoneTest, DetectsTheZoneAfreshOnEveryCall) {
  IcuSystemTimeZone zone;
  ::setenv("TZ", "Europe/Paris", 1);
  EXPECT_EQ(zone.currentZoneName(), "Europe/Paris");
  ::setenv("TZ", ":Asia/Tokyo", 1);
  EXPECT_EQ(zone.currentZoneName(), "Asia/Tokyo");
  ::setenv("TZ", "/usr/share/zoneinfo/America/New_York", 1);
  EXPECT_EQ(zone.currentZoneName(), "America/New_York");
  ::unsetenv("TZ");
  EXPECT_FALSE(zone.currentZoneName().empty());
}

// Link targets and settings name the zone below the zoneinfo folder.
TEST_F(IcuSystemTimeZoneTest, NamesTheZoneOfASetting) {
  EXPECT_EQ(IcuSystemTimeZone::zoneNameFromSetting("../usr/share/zoneinfo/Etc/UTC"), "Etc/UTC");
  EXPECT_EQ(IcuSystemTimeZone::zoneNameFromSetting("/usr/share/zoneinfo/posix/Europe/Berlin"),
            "Europe/Berlin");
  EXPECT_EQ(IcuSystemTimeZone::zoneNameFromSetting("Europe/Lisbon"), "Europe/Lisbon");
}

}  // namespace
}  // namespace farrowcast
