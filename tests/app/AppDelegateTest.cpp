/*
 * Drives AppDelegate's launch, push-registration and incoming-notification callbacks over
 * recording implementations of the application, audio session and push backend. Each recorder
 * appends to one shared list of event strings, so a test checks both which calls happened and
 * their order across services. A harness builds a fresh delegate for each test, wired as the
 * launch wires it. Each test also checks what reached the log.
 */
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "app/delegate/AppDelegate.h"
#include "app/delegate/Application.h"
#include "app/delegate/AudioSession.h"
#include "app/delegate/PushBackend.h"
#include "push/InstallationRecord.h"
#include "tests/push/InstallationTestPlatform.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/TempDir.h"

namespace farrowcast {
namespace {

using Events = std::vector<std::string>;

// Records each registration request with its type mask written as a number.
class RecordingApplication final : public Application {
 public:
  explicit RecordingApplication(Events& events) : events_(events) {}
  void registerForRemoteNotificationTypes(unsigned types) override {
    events_.push_back("register " + std::to_string(types));
  }

 private:
  Events& events_;
};

// Answers each call with the outcome fixed at construction, so a data row can make the category or
// the activation fail.
class RecordingAudioSession final : public AudioSession {
 public:
  RecordingAudioSession(Events& events, bool categoryWorks, bool activationWorks)
      : events_(events), categoryWorks_(categoryWorks), activationWorks_(activationWorks) {}
  bool setCategory(Category category) override {
    events_.push_back(category == Category::Playback ? "category playback" : "category other");
    return categoryWorks_;
  }
  bool setActive(bool active) override {
    events_.push_back(active ? "activate" : "deactivate");
    return activationWorks_;
  }

 private:
  Events& events_;
  bool categoryWorks_;
  bool activationWorks_;
};

class RecordingBackend final : public PushBackend {
 public:
  RecordingBackend(Events& events, std::shared_ptr<InstallationRecord> installation)
      : events_(events), installation_(std::move(installation)) {}
  void configure(std::string applicationId, std::string clientKey) override {
    events_.push_back("configure " + applicationId + " " + clientKey);
  }
  std::shared_ptr<InstallationRecord> currentInstallation() override {
    events_.push_back("current installation");
    return installation_;
  }
  void saveInBackground(const std::shared_ptr<InstallationRecord>& record) override {
    // Only the very record that currentInstallation returned counts as current; a different
    // pointer, even with equal contents, records "save other".
    events_.push_back(record == installation_ ? "save current" : "save other");
  }
  // The payload is recorded as its dump text, so tests compare serialised JSON.
  void presentIncomingNotification(const nlohmann::json& payload) override {
    events_.push_back("present " + payload.dump());
  }

 private:
  Events& events_;
  std::shared_ptr<InstallationRecord> installation_;
};

// One delegate over recording services, as the launch wires the real ones.
struct Harness {
  // Members are built in declaration order, not this list's order. That is why folder precedes
  // platform, which takes its path, installation precedes backend, events precedes the recorders,
  // and log precedes delegate.
  explicit Harness(bool categoryWorks = true, bool activationWorks = true)
      : platform(folder.path()),
        installation(std::make_shared<InstallationRecord>("_Installation", platform.recordServices())),
        application(events),
        audio(events, categoryWorks, activationWorks),
        backend(events, installation),
        delegate({backend, audio, log, "AppId", "Key"}) {}

  test::TempDir folder;
  test::InstallationTestPlatform platform;
  std::shared_ptr<InstallationRecord> installation;
  Events events;
  RecordingApplication application;
  RecordingAudioSession audio;
  RecordingBackend backend;
  test::RecordingLog log;
  AppDelegate delegate;
};

}  // namespace

class AppDelegateTest : public QObject {
  Q_OBJECT

 private slots:
  void launch_configures_registers_then_sets_up_audio_and_succeeds_data() {
    QTest::addColumn<bool>("categoryWorks");
    QTest::addColumn<bool>("activationWorks");
    QTest::newRow("audio_session_accepts_both") << true << true;
    QTest::newRow("audio_session_rejects_the_category") << false << true;
    QTest::newRow("audio_session_rejects_the_activation") << true << false;
    // The four rows cover every combination of the two audio outcomes.
    QTest::newRow("audio_session_rejects_both") << false << false;
  }
  void launch_configures_registers_then_sets_up_audio_and_succeeds() {
    QFETCH(bool, categoryWorks);
    QFETCH(bool, activationWorks);
    Harness harness(categoryWorks, activationWorks);
    QVERIFY(harness.delegate.didFinishLaunchingWithOptions(harness.application));
    // Every row expects success and the same four events in this order. A rejected category or
    // activation changes neither the result nor the calls, and it logs nothing.
    QCOMPARE(harness.events, (Events{"configure AppId Key", "register 7", "category playback", "activate"}));
    QVERIFY(harness.log.lines().empty());
  }

  void token_replaces_older_token_and_channels_and_asks_one_save() {
    Harness harness;
    // An older token and two channels are set first, so the test can see them replaced rather than
    // added to.
    harness.installation->setDeviceTokenFromData(std::string_view("00aa"));
    harness.installation->setChannels({"older", "another"});
    const std::vector<std::uint8_t> token{0x0a, 0xff, 0x10, 0xc4};

    harness.delegate.didRegisterForRemoteNotificationsWithDeviceToken(harness.application, token);

    QCOMPARE(harness.events, (Events{"current installation", "save current"}));
    // The token bytes 0x0a 0xff 0x10 0xc4 are stored as the lower-case hex "0aff10c4".
    QCOMPARE(harness.installation->objectForKey("deviceToken"), std::optional<nlohmann::json>("0aff10c4"));
    // The channel list ends as the one fixed channel, with both earlier channels dropped.
    QCOMPARE(harness.installation->objectForKey("channels"),
             std::optional<nlohmann::json>(nlohmann::json::array({"marlune"})));
    QVERIFY(harness.log.lines().empty());
  }

  void registration_failure_logs_one_line_and_touches_nothing_data() {
    QTest::addColumn<long>("code");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("line");
    // Code 3010 logs a fixed sentence whatever the description; other codes log the callback's
    // name followed by the description.
    QTest::newRow("simulator_code_logs_the_fixed_line")
        << 3010L << "ignored"
        << "Push notifications are not supported in the iOS Simulator.";
    QTest::newRow("other_code_logs_the_description")
        << 3L << "the device token could not be kept (code 3)"
        << "application:didFailToRegisterForRemoteNotificationsWithError: the device token could not be kept "
           "(code 3)";
    QTest::newRow("no_backend_logs_the_description")
        << 1L << "this build has no push backend settings (code 1)"
        << "application:didFailToRegisterForRemoteNotificationsWithError: this build has no push backend "
           "settings (code 1)";
  }
  void registration_failure_logs_one_line_and_touches_nothing() {
    QFETCH(long, code);
    QFETCH(QString, description);
    QFETCH(QString, line);
    Harness harness;
    harness.delegate.didFailToRegisterForRemoteNotificationsWithError(harness.application,
                                                                      {code, description.toStdString()});
    QCOMPARE(harness.log.lines(), std::vector<std::string>{line.toStdString()});
    // A failed registration makes no call on the application, the audio session or the backend.
    QVERIFY(harness.events.empty());
  }

  void incoming_payload_reaches_the_presenter_unchanged() {
    Harness harness;
    const auto payload =
        nlohmann::json::parse(R"({"aps":{"alert":"New episode","badge":3,"sound":"a.wav"},"x":1})");
    harness.delegate.didReceiveRemoteNotification(harness.application, payload);
    // The presenter gets the whole payload, with no field taken out or added.
    QCOMPARE(harness.events, Events{"present " + payload.dump()});
  }
};

}  // namespace farrowcast

QTEST_GUILESS_MAIN(farrowcast::AppDelegateTest)
#include "AppDelegateTest.moc"
