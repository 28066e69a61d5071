#include "push/InstallationRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "push/InstallationFields.h"
#include "push/InternalInconsistency.h"
#include "tests/push/InstallationTestPlatform.h"

namespace farrowcast {
namespace {

using nlohmann::json;

class InstallationRecordTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::ScopedTimeZone zone{"Europe/Paris"};
  test::InstallationTestPlatform platform{dir.path()};
  std::shared_ptr<InstallationRecord> record = InstallationRecord::makeForInstallation(
      "0f8fad5b-d9cb-469f-a165-70867728950e", std::nullopt, platform.recordServices());

  // The record as the next launch loads it once the backend confirmed every change so far: every current
  // value confirmed, an identifier, nothing pending. (The saver's own suites drive the confirmation.)
  void confirmEverything() {
    const StoredRecord saved{record->className(), "xYz123", std::nullopt, std::nullopt,
                             record->currentValues()};
    record = std::make_shared<InstallationRecord>(saved, platform.recordServices());
  }
  ChangeSet lastSet() const { return record->pendingChangeSets().back(); }
};

// A new record carries its type and identifier as pending changes and is new to the backend.
TEST_F(InstallationRecordTest, NewRecordCarriesTypeAndIdentifierAsChanges) {
  EXPECT_EQ(record->className(), "_Installation");
  EXPECT_TRUE(record->isNew());
  EXPECT_FALSE(record->objectId());
  EXPECT_EQ(record->currentValues(),
            json({{"deviceType", "ios"}, {"installationId", "0f8fad5b-d9cb-469f-a165-70867728950e"}}));
  EXPECT_EQ(lastSet().size(), 2u);
  EXPECT_EQ(record->confirmedValues(), json::object());
}

// The token's bytes become "%02x" text in order; text given instead is kept unchanged.
TEST_F(InstallationRecordTest, DeviceTokenFormsItsText) {
  record->setDeviceTokenFromData(std::vector<std::uint8_t>{0x0A, 0xFF});
  EXPECT_EQ(record->objectForKey("deviceToken"), json("0aff"));

  std::vector<std::uint8_t> token(32);
  for (std::size_t i = 0; i < token.size(); ++i)
    token[i] = static_cast<std::uint8_t>(i * 8);
  record->setDeviceTokenFromData(token);
  const std::string text = record->objectForKey("deviceToken")->get<std::string>();
  EXPECT_EQ(text.size(), 64u);
  EXPECT_TRUE(text.starts_with("00081018")) << text;

  record->setDeviceTokenFromData(std::string_view("Already Text"));
  EXPECT_EQ(record->objectForKey("deviceToken"), json("Already Text"));
  EXPECT_EQ(lastSet().find("deviceToken")->value(), json("Already Text"));
}

// Later changes of a key replace earlier ones in the same set; the same value set again still counts;
// removing an absent field records nothing; the null value is a value.
TEST_F(InstallationRecordTest, ChangeRules) {
  confirmEverything();
  record->setChannels({"a"});
  record->setChannels({"marlune"});
  ASSERT_EQ(lastSet().size(), 1u);
  EXPECT_EQ(lastSet().find("channels")->value(), json({"marlune"}));

  record->setObject("color", "red");
  record->removeObjectForKey("color");
  EXPECT_TRUE(lastSet().find("color")->isRemove());
  EXPECT_FALSE(record->objectForKey("color"));

  record->removeObjectForKey("neverSet");
  EXPECT_EQ(lastSet().find("neverSet"), nullptr);

  record->setObject("nothing", nullptr);
  EXPECT_EQ(record->objectForKey("nothing"), json(nullptr));

  confirmEverything();
  record->setChannels({"marlune"});
  EXPECT_EQ(lastSet().find("channels")->value(), json({"marlune"}));
}

struct Refusal {
  std::string name;
  std::function<void(InstallationRecord&, InstallationServices)> request;
  bool internalInconsistency;
  std::string message;  // a part of the message
};

std::vector<Refusal> refusals() {
  std::vector<Refusal> rows;
  // Written out here, not taken from the production list: a key dropped there must fail here.
  for (const char* key : {"deviceType", "installationId", "timeZone", "appVersion", "appName",
                          "appIdentifier", "farrowcastBackendVersion"}) {
    const std::string name(key);
    rows.push_back({"Set_" + name, [name](InstallationRecord& r, auto) { r.setObject(name, "changed"); },
                    false, "Can't change the '" + name + "' field of an installation record."});
    rows.push_back({"Remove_" + name, [name](InstallationRecord& r, auto) { r.removeObjectForKey(name); },
                    false, "Can't remove the '" + name + "' field of an installation record."});
  }
  const auto set = [](std::string key, json value) {
    return [key, value](InstallationRecord& r, auto) { r.setObject(key, value); };
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  rows.insert(
      rows.end(),
      {
          {"NegativeBadge", set("badge", -1), false, "Can't set the badge to less than zero."},
          {"NegativeBadgeText", set("badge", "-3"), false, "Can't set the badge to less than zero."},
          {"BadgeOfAList", set("badge", json::array({1})), false, "The badge can only be set to a number."},
          {"BadgeBeyondRange", set("badge", 1e300), false, "out of range"},
          {"RemoveBadge", [](InstallationRecord& r, auto) { r.removeObjectForKey("badge"); }, false,
           "Can't remove the 'badge' field of an installation record."},
          {"IncrementBadge", [](InstallationRecord& r, auto) { r.incrementKey("badge"); }, false,
           "Can't atomically increment the 'badge' field of an installation record."},
          {"IncrementOtherField", [](InstallationRecord& r, auto) { r.incrementKey("count"); }, false,
           "Can't atomically increment the 'count' field"},
          {"Delete", [](InstallationRecord& r, auto) { r.deleteRecord(); }, true,
           "Installations cannot be deleted"},
          {"CustomClassName",
           [](InstallationRecord&, InstallationServices s) { InstallationRecord("Episode", s); }, false,
           "An installation record can't have a custom class name."},
          {"AbsentKey", set("", "x"), false, "must be present"},
          {"AbsentValue", set("channels", json(json::value_t::discarded)), false, "must be present"},
          {"KeyNotText", set("bad\xff", "x"), false, "keys must be text"},
          {"BinaryValue", set("blob", json::binary({1, 2, 3})), false,
           "Record values may not be binary data."},
          {"NonFiniteNumber", set("ratio", nan), false, "Record values may not be non-finite numbers."},
          {"NonFiniteInsideList", set("channels", json::array({"a", json::array({nan})})), false,
           "non-finite numbers"},
          {"TextNotUtf8", set("channels", json::array({"\xc3\x28"})), false, "text that is not UTF-8"},
          {"NestedDeeperThanARecordHolds",
           set("deep", json::parse(std::string(65, '[') + std::string(65, ']'))), false,
           "nested more than 64 deep"},
          {"TokenTextNotUtf8",
           [](InstallationRecord& r, auto) { r.setDeviceTokenFromData(std::string_view("\xe2\x82")); }, false,
           "text that is not UTF-8"},
      });
  return rows;
}

class InstallationRecordRefusalTest : public InstallationRecordTest,
                                      public ::testing::WithParamInterface<Refusal> {};

// Every refusal throws the named error with its message and leaves record and icon badge unchanged.
TEST_P(InstallationRecordRefusalTest, RefusesAndLeavesTheRecordUnchanged) {
  platform.badge.setBadgeNumber(4);
  record->setChannels({"marlune"});
  record->setObject("badge", 2);
  const json current = record->currentValues();
  const auto pending = record->pendingChangeSets();

  try {
    GetParam().request(*record, platform.recordServices());
    FAIL() << "not refused";
  } catch (const InternalInconsistency& error) {
    EXPECT_TRUE(GetParam().internalInconsistency);
    EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
  } catch (const std::invalid_argument& error) {
    EXPECT_FALSE(GetParam().internalInconsistency);
    EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
  }
  EXPECT_EQ(record->currentValues(), current);
  EXPECT_EQ(record->pendingChangeSets(), pending);
  EXPECT_EQ(platform.badge.badgeNumber(), 2);
}

INSTANTIATE_TEST_SUITE_P(Refusals, InstallationRecordRefusalTest, ::testing::ValuesIn(refusals()),
                         [](const auto& row) { return row.param.name; });

// Through the app's setter, a field set to the value it already has still records a change, the badge
// included, and a badge of 0, the lowest allowed, is taken and set on the icon.
TEST_F(InstallationRecordTest, SameValueAgainAndBadgeZeroAreRecorded) {
  platform.badge.setBadgeNumber(3);
  record->setObject("badge", 3);
  record->setObject("channels", json::array({"marlune"}));
  confirmEverything();
  ASSERT_TRUE(lastSet().empty());

  record->setObject("badge", 3);
  record->setObject("channels", json::array({"marlune"}));
  ASSERT_NE(lastSet().find("badge"), nullptr);
  EXPECT_EQ(lastSet().find("badge")->value(), json(3));
  ASSERT_NE(lastSet().find("channels"), nullptr);
  EXPECT_EQ(lastSet().find("channels")->value(), json::array({"marlune"}));

  record->setObject("badge", 0);
  EXPECT_EQ(platform.badge.badgeNumber(), 0);
  EXPECT_EQ(lastSet().find("badge")->value(), json(0));
  EXPECT_EQ(record->objectForKey("badge"), json(0));
}

// Setting "badge" takes the value's integer and sets the icon first; a read refreshes it from the icon.
TEST_F(InstallationRecordTest, BadgeFollowsTheIcon) {
  record->setObject("badge", 5);
  EXPECT_EQ(platform.badge.badgeNumber(), 5);
  EXPECT_EQ(record->objectForKey("badge"), json(5));
  record->setObject("badge", "7 apples");
  EXPECT_EQ(record->objectForKey("badge"), json(7));
  record->setObject("badge", 2.9);
  EXPECT_EQ(platform.badge.badgeNumber(), 2);
  EXPECT_EQ(lastSet().find("badge")->value(), json(2));

  confirmEverything();
  platform.badge.setBadgeNumber(9);  // as an incoming push does
  EXPECT_EQ(record->objectForKey("badge"), json(9));
  EXPECT_EQ(lastSet().find("badge")->value(), json(9));
  confirmEverything();
  EXPECT_EQ(record->objectForKey("badge"), json(9));
  EXPECT_TRUE(lastSet().empty()) << "an unchanged icon records nothing";
}

// The automatic refresh writes the six fields in their forms, and afterwards only what changed.
TEST_F(InstallationRecordTest, RefreshRecordsOnlyWhatDiffers) {
  platform.badge.setBadgeNumber(3);
  record->refreshAutomaticFields();
  const json current = record->currentValues();
  EXPECT_EQ(current["timeZone"], "Europe/Paris");
  EXPECT_EQ(current["badge"], 3);
  EXPECT_EQ(current["appName"], "Farrowcast");
  EXPECT_EQ(current["appVersion"], "0.1.0");
  EXPECT_EQ(current["appIdentifier"], "org.farrowcast.Farrowcast");
  EXPECT_EQ(current["farrowcastBackendVersion"], "1.2.19");
  EXPECT_EQ(lastSet().size(), 8u);

  confirmEverything();
  record->refreshAutomaticFields();
  EXPECT_TRUE(lastSet().empty());

  zone.change("Asia/Tokyo");
  record->refreshAutomaticFields();
  ASSERT_EQ(lastSet().size(), 1u);
  EXPECT_EQ(lastSet().find("timeZone")->value(), json("Asia/Tokyo"));
}

// A bundle without "CFBundleName" leaves "appName" as it was.
TEST_F(InstallationRecordTest, MissingBundleEntryLeavesItsFieldUntouched) {
  test::InstallationTestPlatform bare(
      dir.path(),
      AppInformation(std::map<std::string, std::string, std::less<>>{{"CFBundleVersion", "0.2.0"}}));
  StoredRecord stored{"_Installation",
                      "xYz123",
                      std::nullopt,
                      std::nullopt,
                      {{"appName", "Old Name"}, {"appVersion", "0.1.0"}}};
  InstallationRecord loaded(stored, bare.recordServices());
  loaded.refreshAutomaticFields();
  const ChangeSet changes = loaded.pendingChangeSets().back();
  EXPECT_EQ(changes.find("appName"), nullptr);
  EXPECT_EQ(changes.find("appIdentifier"), nullptr);
  EXPECT_EQ(changes.find("appVersion")->value(), json("0.2.0"));
  EXPECT_EQ(loaded.objectForKey("appName"), json("Old Name"));
}

// The stored state is the confirmed one: pending changes never reach the device.
TEST_F(InstallationRecordTest, StoredStateHoldsNoPendingChanges) {
  confirmEverything();
  record->setDeviceTokenFromData(std::string_view("pending"));
  const StoredRecord stored = record->storedState();
  EXPECT_EQ(stored.objectId, "xYz123");
  EXPECT_FALSE(stored.values.contains("deviceToken"));
  EXPECT_EQ(stored.values["installationId"], "0f8fad5b-d9cb-469f-a165-70867728950e");
}

}  // namespace
}  // namespace farrowcast
