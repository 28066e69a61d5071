#include "platform/LinuxDeviceInformation.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <fstream>

#include "tests/support/TempDir.h"

namespace farrowcast {
namespace {

class LinuxDeviceInformationTest : public testing::Test {
 protected:
  std::filesystem::path productName(const std::string& content) {
    const auto path = dir_.file("product_name");
    std::ofstream(path) << content;
    return path;
  }

  test::TempDir dir_;
};

// The system name and version are the kernel's, as uname reports them.
TEST_F(LinuxDeviceInformationTest, SystemIsTheKernel) {
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  LinuxDeviceInformation device;
  EXPECT_EQ(device.systemName(), names.sysname);
  EXPECT_EQ(device.systemVersion(), names.release);
  EXPECT_FALSE(device.screenScale().has_value());
  EXPECT_EQ(LinuxDeviceInformation(2.0).screenScale(), 2.0);
}

// The model is the firmware's product name without its line end or control characters, "PC" without one.
TEST_F(LinuxDeviceInformationTest, ModelFromProductName) {
  EXPECT_EQ(LinuxDeviceInformation(std::nullopt, productName("ThinkPad X1 Carbon\n")).model(),
            "ThinkPad X1 Carbon");
  EXPECT_EQ(LinuxDeviceInformation(std::nullopt, productName("Box\r\tOne \n")).model(), "Box  One");
  EXPECT_EQ(LinuxDeviceInformation(std::nullopt, productName("  \n")).model(), "PC");
  EXPECT_EQ(LinuxDeviceInformation(std::nullopt, dir_.file("missing")).model(), "PC");
}

}  // namespace
}  // namespace farrowcast
