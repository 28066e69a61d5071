/*
 * Runs decideIncomingNotification over a table of JSON push payloads and app states, against a
 * real temporary sounds folder. SetUp fills the folder with plain files, a hidden file, a
 * subfolder, a directory named like a sound, links that stay inside and leave the folder, and a
 * named pipe, and puts a decoy file just outside it. Each row holds a payload, a state, an
 * optional app name and an Expected. The test puts the decoy's absolute path in place of the
 * placeholder, then compares presence, alert, badge, the canonical sound path and the vibration
 * flag.
 */
#include "push/IncomingPushDecision.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "tests/support/TempDir.h"

namespace farrowcast {
namespace {

namespace fs = std::filesystem;

// Badge rows that overflow expect this saturated value: the unsigned 18446744073709551615, the
// fraction 1e300 and the 20-digit text all end here.
constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

// Left at its defaults this means presented with no alert, badge or sound, which the test reads as
// vibration only.
struct Expected {
  bool present = true;
  std::optional<IncomingAlert> alert = std::nullopt;
  // No value means the decision leaves the badge alone; 0 is a real value, which negative badges
  // also produce.
  std::optional<std::int64_t> badge = std::nullopt;
  std::optional<std::string> soundFile =
      std::nullopt;  // a name in the sounds folder; none means the vibration
};

struct PayloadCase {
  const char* name;
  const char* payload;  // JSON; "@OUTSIDE@" stands for the absolute path of a sound outside the folder
  ApplicationState state;
  Expected expected;
  // Matches the default title of alert(); the row that passes std::nullopt here expects an empty
  // title.
  std::optional<std::string> appName = "Farrowcast";
};

// Lets gtest print a failing row by its name rather than by its raw bytes.
void PrintTo(const PayloadCase& row, std::ostream* out) {
  *out << row.name;
}

IncomingAlert alert(std::string message, std::string title = "Farrowcast") {
  return IncomingAlert{std::move(title), std::move(message)};
}

// Presented with nothing but vibration, the result for most refused or malformed fields.
const Expected kVibration{};
// Not presented at all, the result for the inactive and background states.
const Expected kNothing{.present = false};

// Opening with std::ofstream creates the file, or truncates one that exists, and gives it a few
// bytes of content.
void touch(const fs::path& path) {
  std::ofstream(path) << "RIFF";
}

// The sounds folder every row sees, with a decoy sound just outside it.
class IncomingPushDecisionTest : public ::testing::TestWithParam<PayloadCase> {
 protected:
  // Folders come before the files in them, and sub before sub/inner.caf. alias.caf has a relative
  // target, so it resolves to chime.caf inside the folder, while escape.caf points at the absolute
  // decoy path.
  void SetUp() override {
    fs::create_directory(sounds_);
    fs::create_directory(sounds_ / "sub");
    touch(outside_);
    touch(sounds_ / "chime.caf");
    touch(sounds_ / "bell");
    touch(sounds_ / "default");  // "default" names the vibration even with a file of that name here
    touch(sounds_ / ".hidden.caf");
    touch(sounds_ / "back\\slash.caf");
    touch(sounds_ / "sub" / "inner.caf");
    fs::create_directory(sounds_ / "folder.caf");
    fs::create_symlink(outside_, sounds_ / "escape.caf");
    fs::create_symlink("chime.caf", sounds_ / "alias.caf");
    // A named pipe opened for reading blocks until a writer appears, so the pipe row would hang if
    // the lookup opened it; the assertion ends SetUp if mkfifo fails.
    ASSERT_EQ(::mkfifo((sounds_ / "pipe.caf").c_str(), 0600), 0);
  }

  // root_ must stay declared first, because members are initialised in declaration order and both
  // paths below are taken from it.
  test::TempDir root_;
  fs::path sounds_ = root_.file("sounds");
  fs::path outside_ = root_.file("outside.caf");
};

// Each payload gives the alert, badge and single sound (or nothing at all) its row names.
TEST_P(IncomingPushDecisionTest, DecidesPresentation) {
  const PayloadCase& row = GetParam();
  std::string text = row.payload;
  // Only the first placeholder is replaced, and 9 is the length of "@OUTSIDE@".
  if (const auto at = text.find("@OUTSIDE@"); at != std::string::npos) {
    text.replace(at, 9, outside_.string());
  }

  const IncomingPushDecision decision =
      decideIncomingNotification(nlohmann::json::parse(text), row.state, row.appName, sounds_);

  EXPECT_EQ(decision.present, row.expected.present);
  EXPECT_EQ(decision.alert, row.expected.alert);
  EXPECT_EQ(decision.badge, row.expected.badge);
  if (row.expected.soundFile) {
    // Both sides are canonical, so the alias.caf row, which expects "chime.caf", passes only if
    // the decision holds the link's resolved target.
    EXPECT_EQ(decision.soundFile, fs::canonical(sounds_ / *row.expected.soundFile));
  } else {
    EXPECT_EQ(decision.soundFile, std::nullopt);
  }
  // vibrates() must be true exactly when something is presented without a sound file, so kNothing
  // expects no vibration.
  EXPECT_EQ(decision.vibrates(), row.expected.present && !row.expected.soundFile);
}

constexpr auto kActive = ApplicationState::Active;
// The state rows share this one payload so that only the state differs between them.
constexpr auto kFull = R"({"aps": {"alert": "New episode", "badge": 3, "sound": "chime.caf"}})";

// Rows are grouped by the part of the payload they probe; the sound rows rely on the files that
// SetUp made.
const PayloadCase kCases[] = {
    // Presenting at all
    {"AlertBadgeAndDefaultSoundWhileActive",
     R"({"aps": {"alert": "New episode", "badge": 3, "sound": "default"}})",
     kActive,
     {.alert = alert("New episode"), .badge = 3}},
    {"UnreportedStateCountsAsActive",
     kFull,
     ApplicationState::Unreported,
     {.alert = alert("New episode"), .badge = 3, .soundFile = "chime.caf"}},
    {"InactiveDoesNothing", kFull, ApplicationState::Inactive, kNothing},
    {"BackgroundDoesNothing", kFull, ApplicationState::Background, kNothing},
    {"MissingAppNameLeavesTitleEmpty",
     R"({"aps": {"alert": "Hi"}})",
     kActive,
     {.alert = alert("Hi", "")},
     std::nullopt},

    // Missing keys
    {"ZeroBadgeIsSet", R"({"aps": {"badge": 0}})", kActive, {.badge = 0}},
    {"NoApsStillVibrates", R"({"alert": "top level is not read", "badge": 2})", kActive, kVibration},
    {"ApsNotDictionaryCountsAsAbsent", R"({"aps": "New episode"})", kActive, kVibration},
    {"PayloadNotDictionaryCountsAsAbsent", R"(["aps"])", kActive, kVibration},
    {"AlertAloneVibratesAndKeepsBadge", R"({"aps": {"alert": "Hi"}})", kActive, {.alert = alert("Hi")}},
    {"EmptyAlertTextIsStillShown", R"({"aps": {"alert": ""}})", kActive, {.alert = alert("")}},

    // Sound lookup
    {"SoundFileWithExtensionPlays",
     R"({"aps": {"sound": "chime.caf"}})",
     kActive,
     {.soundFile = "chime.caf"}},
    {"MissingSoundFileVibrates", R"({"aps": {"sound": "missing.caf"}})", kActive, kVibration},
    {"SoundWithoutExtensionIsExactName", R"({"aps": {"sound": "bell"}})", kActive, {.soundFile = "bell"}},
    {"NameWithoutExtensionDoesNotFindExtendedFile", R"({"aps": {"sound": "chime"}})", kActive, kVibration},
    {"EmptySoundVibrates", R"({"aps": {"sound": ""}})", kActive, kVibration},
    {"LinkToFileInFolderPlaysThatFile",
     R"({"aps": {"sound": "alias.caf"}})",
     kActive,
     {.soundFile = "chime.caf"}},
    {"SoundNotTextVibrates", R"({"aps": {"sound": 5}})", kActive, kVibration},
    {"SoundDictionaryVibrates", R"({"aps": {"sound": {"name": "chime.caf"}}})", kActive, kVibration},

    // Names that try to leave the sounds folder, or name something that is not a sound file
    {"ParentTraversalVibrates", R"({"aps": {"sound": "../outside.caf"}})", kActive, kVibration},
    {"SubfolderPathVibrates", R"({"aps": {"sound": "sub/inner.caf"}})", kActive, kVibration},
    {"BackslashVibrates", R"({"aps": {"sound": "back\\slash.caf"}})", kActive, kVibration},
    {"DotDotVibrates", R"({"aps": {"sound": ".."}})", kActive, kVibration},
    {"AbsolutePathVibrates", R"({"aps": {"sound": "@OUTSIDE@"}})", kActive, kVibration},
    {"LinkLeavingFolderVibrates", R"({"aps": {"sound": "escape.caf"}})", kActive, kVibration},
    {"HiddenFileVibrates", R"({"aps": {"sound": ".hidden.caf"}})", kActive, kVibration},
    {"NulCuttingNameShortVibrates", R"({"aps": {"sound": "chime.caf\u0000x"}})", kActive, kVibration},
    {"FolderNamedLikeSoundVibrates", R"({"aps": {"sound": "folder.caf"}})", kActive, kVibration},
    {"PipeIsNeverOpened", R"({"aps": {"sound": "pipe.caf"}})", kActive, kVibration},

    // Alert forms beyond text
    {"AlertDictionaryShowsBody",
     R"({"aps": {"alert": {"title": "T", "body": "Hi"}}})",
     kActive,
     {.alert = alert("Hi")}},
    {"AlertDictionaryWithoutBodyShowsNothing", R"({"aps": {"alert": {"loc-key": "NEW"}}})", kActive,
     kVibration},
    {"AlertNumberShowsNothing", R"({"aps": {"alert": 7}})", kActive, kVibration},

    // Badge forms beyond a non-negative integer
    {"NegativeBadgeClearsBadge", R"({"aps": {"badge": -4}})", kActive, {.badge = 0}},
    {"HugeUnsignedBadgeStopsAtLargest",
     R"({"aps": {"badge": 18446744073709551615}})",
     kActive,
     {.badge = kLargest}},
    {"HugeFractionBadgeStopsAtLargest", R"({"aps": {"badge": 1e300}})", kActive, {.badge = kLargest}},
    {"FractionBadgeIsTruncated", R"({"aps": {"badge": 2.9}})", kActive, {.badge = 2}},
    {"NumericTextBadgeIsRead", R"({"aps": {"badge": "+7"}})", kActive, {.badge = 7}},
    {"NegativeTextBadgeClearsBadge", R"({"aps": {"badge": "-7"}})", kActive, {.badge = 0}},
    {"HugeTextBadgeStopsAtLargest",
     R"({"aps": {"badge": "99999999999999999999"}})",
     kActive,
     {.badge = kLargest}},
    {"WordBadgeLeavesBadge", R"({"aps": {"badge": "7 new"}})", kActive, kVibration},
    {"BoolBadgeLeavesBadge", R"({"aps": {"badge": true}})", kActive, kVibration},
    {"NullBadgeLeavesBadge", R"({"aps": {"badge": null}})", kActive, kVibration},
};

// The row name becomes the test name, so names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Payloads, IncomingPushDecisionTest, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace farrowcast
