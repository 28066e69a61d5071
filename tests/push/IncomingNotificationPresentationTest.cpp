/*
 * Checks how BackendClient presents an incoming push payload through a presenter and the icon
 * badge. The fixture records every presenter and badge call as a line in one shared Events list,
 * so each case compares the exact order of alert, badge, sound and vibration. The parameterized
 * cases vary the application state and the aps contents. The plain tests cover repeated calls, use
 * without configuration, a missing presenter and an alert title taken from the app information.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/IconBadge.h"
#include "push/BackendClient.h"
#include "push/IncomingNotificationPresenter.h"
#include "tests/push/InstallationTestPlatform.h"

namespace farrowcast {
namespace {

namespace fs = std::filesystem;

// Everything the platform is asked to do, in order, as lines: "alert TITLE|MESSAGE", "badge N",
// "sound NAME" (a file name in the sounds folder), "vibrate".
using Events = std::vector<std::string>;

class RecordingPresenter final : public IncomingNotificationPresenter {
 public:
  RecordingPresenter(Events& events, fs::path folder) : events_(events), folder_(std::move(folder)) {}

  ApplicationState state = ApplicationState::Active;

  ApplicationState applicationState() const override { return state; }
  fs::path soundsFolder() const override { return folder_; }
  void showAlert(const IncomingAlert& alert) override {
    events_.push_back("alert " + alert.title + "|" + alert.message + "|" + alert.cancelButtonTitle);
  }
  void playSound(const fs::path& file) override {
    // The expected lines need a played file to sit directly in the canonical sounds folder; any
    // other path is written out in full, so a case that escapes the folder shows where it pointed.
    events_.push_back(file.parent_path() == fs::canonical(folder_) ? "sound " + file.filename().string()
                                                                   : "sound outside " + file.string());
  }
  void vibrate() override { events_.push_back("vibrate"); }

 private:
  Events& events_;
  fs::path folder_;
};

// The icon badge seen in order with the rest; it starts at 5 so that "unchanged" shows.
class RecordingBadge final : public IconBadge {
 public:
  explicit RecordingBadge(Events& events) : events_(events) {}
  std::int64_t badgeNumber() const override { return number_; }
  void setBadgeNumber(std::int64_t number) override {
    number_ = number;
    events_.push_back("badge " + std::to_string(number));
  }

 private:
  Events& events_;
  std::int64_t number_ = 5;
};

struct PresentationCase {
  const char* name;
  ApplicationState state;
  const char* payload;
  Events expected;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const PresentationCase& row, std::ostream* out) {
  *out << row.name;
}

class IncomingNotificationPresentationTest : public ::testing::TestWithParam<PresentationCase> {
 protected:
  // Members are built in declaration order: folder_ comes before platform_ and the sounds path,
  // and events_ comes before the badge and presenter that keep references to it.
  IncomingNotificationPresentationTest()
      : platform_(folder_.path() / "data"),
        badge_(events_),
        client_(BackendClientServices{platform_.folder, platform_.clock, platform_.uuids, platform_.zone,
                                      badge_, platform_.appInformation, platform_.log}),
        presenter_(events_, folder_.path() / "sounds") {
    fs::create_directories(folder_.path() / "sounds");
    // chime.wav and the extensionless bell lie inside the sounds folder; secret.wav lies beside
    // it, as the target of the case whose sound name climbs out with ../.
    std::ofstream(folder_.path() / "sounds" / "chime.wav") << "RIFF";
    std::ofstream(folder_.path() / "sounds" / "bell") << "OggS";
    std::ofstream(folder_.path() / "secret.wav") << "RIFF";
    // Without a presenter the client presents nothing, as without_a_presenter_nothing_happens
    // shows.
    client_.setNotificationPresenter(&presenter_);
  }

  test::TempDir folder_;
  Events events_;
  test::InstallationTestPlatform platform_;
  RecordingBadge badge_;
  BackendClient client_;
  RecordingPresenter presenter_;
};

TEST_P(IncomingNotificationPresentationTest, presents_as_the_state_and_payload_say) {
  presenter_.state = GetParam().state;
  client_.presentIncomingNotification(nlohmann::json::parse(GetParam().payload));
  EXPECT_EQ(events_, GetParam().expected);
  // No case, however odd its payload, may write to the log.
  EXPECT_TRUE(platform_.log.lines().empty());
}

constexpr ApplicationState kActive = ApplicationState::Active;
// The title, message and cancel button title joined as showAlert writes them; the title comes from
// the default app information.
const std::string kAlert = "alert Farrowcast|New episode|OK";

// Taken together, the cases set the rules. Only the Active or Unreported state presents anything.
// The alert comes first, then the badge if the payload has one, even 0. Last comes a sound naming
// an existing file in the sounds folder, or else a vibration, so default, empty, missing and
// escaping names all vibrate. A payload without aps only vibrates.
INSTANTIATE_TEST_SUITE_P(
    Payloads, IncomingNotificationPresentationTest,
    ::testing::Values(
        PresentationCase{"active_alert_badge_and_default_sound_in_order",
                         kActive,
                         R"({"aps":{"alert":"New episode","badge":3,"sound":"default"}})",
                         {kAlert, "badge 3", "vibrate"}},
        PresentationCase{"inactive_does_nothing_at_all",
                         ApplicationState::Inactive,
                         R"({"aps":{"alert":"New episode","badge":3,"sound":"chime.wav"}})",
                         {}},
        PresentationCase{"background_does_nothing_at_all",
                         ApplicationState::Background,
                         R"({"aps":{"alert":"New episode","badge":3,"sound":"default"}})",
                         {}},
        PresentationCase{"unreported_state_counts_as_active",
                         ApplicationState::Unreported,
                         R"({"aps":{"alert":"New episode"}})",
                         {kAlert, "vibrate"}},
        PresentationCase{"badge_0_is_set", kActive, R"({"aps":{"badge":0}})", {"badge 0", "vibrate"}},
        PresentationCase{
            "no_aps_still_vibrates", kActive, R"({"alert":"New episode","badge":3})", {"vibrate"}},
        PresentationCase{"alert_alone_keeps_the_badge",
                         kActive,
                         R"({"aps":{"alert":"New episode"}})",
                         {kAlert, "vibrate"}},
        PresentationCase{"sound_file_that_exists_plays_instead_of_vibrating",
                         kActive,
                         R"({"aps":{"alert":"New episode","sound":"chime.wav"}})",
                         {kAlert, "sound chime.wav"}},
        PresentationCase{"sound_file_that_does_not_exist_vibrates",
                         kActive,
                         R"({"aps":{"sound":"gong.wav"}})",
                         {"vibrate"}},
        PresentationCase{"sound_without_extension_is_a_file_of_that_name",
                         kActive,
                         R"({"aps":{"sound":"bell"}})",
                         {"sound bell"}},
        PresentationCase{"sound_name_climbing_out_of_the_folder_vibrates",
                         kActive,
                         R"({"aps":{"sound":"../secret.wav"}})",
                         {"vibrate"}},
        PresentationCase{"empty_sound_vibrates", kActive, R"({"aps":{"sound":""}})", {"vibrate"}}),
    [](const ::testing::TestParamInfo<PresentationCase>& row) { return std::string(row.param.name); });

// A repeated payload is shown again each time, with nothing carried over from the earlier call.
TEST_F(IncomingNotificationPresentationTest, each_call_shows_its_own_alert) {
  const auto payload = nlohmann::json::parse(R"({"aps":{"alert":"New episode"}})");
  client_.presentIncomingNotification(payload);
  client_.presentIncomingNotification(payload);
  EXPECT_EQ(events_, (Events{kAlert, "vibrate", kAlert, "vibrate"}));
}

TEST_F(IncomingNotificationPresentationTest, needs_no_configuration_and_stores_nothing) {
  client_.presentIncomingNotification(nlohmann::json::parse(R"({"aps":{"alert":"x","badge":1}})"));
  // Presenting touches no storage: the client's folder is never made under the data folder, and
  // configure was never called.
  EXPECT_FALSE(fs::exists(platform_.folder / BackendClient::kFolderName));
}

TEST_F(IncomingNotificationPresentationTest, without_a_presenter_nothing_happens) {
  // A null presenter is accepted and turns presentation off entirely, badge included.
  client_.setNotificationPresenter(nullptr);
  client_.presentIncomingNotification(nlohmann::json::parse(R"({"aps":{"alert":"x","badge":1}})"));
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(badge_.badgeNumber(), 5);
}

TEST_F(IncomingNotificationPresentationTest, alert_title_is_the_app_name_from_the_information) {
  // A second platform with its own folder and app information, and a second client. It shares
  // presenter_ and events_, so only this call's lines appear, since the fixture client is never
  // called.
  test::InstallationTestPlatform other(
      folder_.path() / "other",
      AppInformation(std::map<std::string, std::string, std::less<>>{{"CFBundleName", "Marlune Radio"}}));
  BackendClient client(other.clientServices());
  client.setNotificationPresenter(&presenter_);
  client.presentIncomingNotification(nlohmann::json::parse(R"({"aps":{"alert":"Hi"}})"));
  // The bundle name becomes the alert title in place of the default.
  EXPECT_EQ(events_, (Events{"alert Marlune Radio|Hi|OK", "vibrate"}));
}

}  // namespace
}  // namespace farrowcast
