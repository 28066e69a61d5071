#include "platform/RandomUuidGenerator.h"

#include <gtest/gtest.h>

#include <regex>

namespace farrowcast {
namespace {

// UUIDs come in canonical upper-case form and differ from call to call.
TEST(RandomUuidGeneratorTest, MakesCanonicalUpperCaseUuids) {
  RandomUuidGenerator generator;
  const std::string a = generator.makeUuid();
  const std::string b = generator.makeUuid();
  const std::regex canonical("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  EXPECT_TRUE(std::regex_match(a, canonical)) << a;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace farrowcast
