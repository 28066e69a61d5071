/*
 * Checks how a push handed to BackendClient is presented on the desktop, reading the results back
 * from open alerts, the window title, the kept badge and the presenter's soundStarted signal.
 * Before each case, init builds a fresh temporary folder with two sound files, a test platform,
 * push services with no bus, a client whose presenter is the services' presenter, and a shown main
 * window. cleanup tears these down so that nothing points at an object already gone. The
 * multimedia case inspects the libraries mapped into this process, so its result depends on no
 * sound having played earlier in the run.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <fstream>

#include "app/desktop/DesktopPushServices.h"
#include "platform/FileIconBadge.h"
#include "push/BackendClient.h"
#include "tests/push/InstallationTestPlatform.h"
#include "tests/qtsupport/OpenAlerts.h"
#include "tests/qtsupport/QtPath.h"
#include "tests/support/MappedFiles.h"
#include "tests/support/TempDir.h"
#include "ui/AlertView.h"

using namespace farrowcast;
using farrowcast::test::openAlerts;
using farrowcast::test::qPath;

// Lets ApplicationState be held in a QVariant, which the expected column of the data-driven state
// test needs.
Q_DECLARE_METATYPE(ApplicationState)

// The desktop's presentation of a push through the backend client, with real widgets and files: the
// window decides whether the app is active, alerts show above it, the badge is kept in a file and shown in
// the title, sounds come from the sounds folder or the bundled buzz.
class DesktopNotificationPresenterTest final : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    folder_ = std::make_unique<test::TempDir>();
    std::filesystem::create_directories(sounds());
    // Only a leading tag is written to each file: the cases check which file is chosen, not how it
    // sounds.
    std::ofstream(sounds() / "chime.wav") << "RIFF";
    std::ofstream(sounds() / "jingle.ogg") << "OggS";
    platform_ = std::make_unique<test::InstallationTestPlatform>(folder_->path() / "data");
    bus_ = std::make_unique<QDBusConnection>(QStringLiteral("none"));  // no bus: nothing published
    services_ = std::make_unique<DesktopPushServices>(platform_->badge, *bus_,
                                                      DesktopPushServices::Settings{sounds(), "Farrowcast"});
    client_ = std::make_unique<BackendClient>(
        BackendClientServices{platform_->folder, platform_->clock, platform_->uuids, platform_->zone,
                              services_->iconBadge(), platform_->appInformation, platform_->log});
    client_->setNotificationPresenter(&services_->presenter());
    window_ = std::make_unique<QMainWindow>();
    window_->setCentralWidget(new QLabel(QStringLiteral("list")));
    services_->setMainWindow(window_.get(), QStringLiteral("Farrowcast"));
    window_->show();
    // Waiting until the window is exposed makes it count as shown before any case asks for the
    // application state.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  void cleanup() {
    // Open alerts go first, then the client, which holds a pointer to the presenter, before the
    // window and services it refers to.
    test::deleteOpenAlerts();
    client_.reset();
    window_.reset();
    services_.reset();
    platform_.reset();
    folder_.reset();
  }

  // First of the cases: the multimedia libraries are the sound player plugin's, mapped only once a sound
  // plays.
  void multimedia_loads_with_the_first_sound() {
    // The check reads the files mapped into the current process, so a sound played by any earlier
    // case would make it fail.
    QVERIFY(!test::mapsFileNamed("libQt6Multimedia"));
    QSignalSpy started(&services_->presenter(), &DesktopNotificationPresenter::soundStarted);
    client_->presentIncomingNotification({{"aps", {{"sound", "chime.wav"}}}});
    QCOMPARE(started.size(), 1);
    QVERIFY(test::mapsFileNamed("libfarrowcast_sounds"));
    QVERIFY(test::mapsFileNamed("libQt6Multimedia"));
  }

  void state_follows_the_main_window_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<ApplicationState>("expected");
    QTest::newRow("shown_is_active") << "shown" << ApplicationState::Active;
    QTest::newRow("minimised_is_background") << "minimised" << ApplicationState::Background;
    QTest::newRow("hidden_is_background") << "hidden" << ApplicationState::Background;
    QTest::newRow("no_window_yet_is_inactive") << "none" << ApplicationState::Inactive;
  }

  void state_follows_the_main_window() {
    QFETCH(QString, window);
    QFETCH(ApplicationState, expected);
    // The row named shown leaves the window as init showed it.
    if (window == "minimised") {
      window_->showMinimized();
    } else if (window == "hidden") {
      window_->hide();
    } else if (window == "none") {
      // Clearing the window on the presenter alone is enough for it to report Inactive.
      services_->presenter().setMainWindow(nullptr);
    }
    QCOMPARE(services_->presenter().applicationState(), expected);
  }

  void active_push_shows_alert_sets_badge_and_buzzes() {
    QSignalSpy sounds(&services_->presenter(), &DesktopNotificationPresenter::soundStarted);
    client_->presentIncomingNotification(
        nlohmann::json::parse(R"({"aps":{"alert":"New episode","badge":3,"sound":"default"}})"));
    const QList<AlertView*> alerts = openAlerts();
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts.front()->windowTitle(), QString("Farrowcast"));
    QCOMPARE(alerts.front()->informativeText(), QString("New episode"));
    QCOMPARE(alerts.front()->buttons().size(), 1);
    QCOMPARE(alerts.front()->cancelButton()->text(), QString("OK"));
    QCOMPARE(alerts.front()->parentWidget(), window_.get());
    QCOMPARE(window_->windowTitle(), QString("Farrowcast (3)"));
    QCOMPARE(sounds.size(), 1);
    // The sound named default plays the bundled vibration sound, and the resource it points to is
    // checked to exist.
    QCOMPARE(sounds.front().front().toUrl(), QUrl(DesktopNotificationPresenter::kVibrationSound));
    QVERIFY(QFile::exists(QStringLiteral(":/farrowcast/vibration.wav")));

    // Kept across runs: a new badge over the same folder reads it back.
    FileIconBadge reread(PrivateFolder(folder_->path() / "data"), platform_->log);
    QCOMPARE(reread.badgeNumber(), 3);
  }

  void badge_0_clears_the_title() {
    client_->presentIncomingNotification(nlohmann::json::parse(R"({"aps":{"badge":4}})"));
    // Badge 4 shows as "(4)" after the name; badge 0 drops the count from the title entirely and
    // sets the stored number back to 0.
    QCOMPARE(window_->windowTitle(), QString("Farrowcast (4)"));
    client_->presentIncomingNotification(nlohmann::json::parse(R"({"aps":{"badge":0}})"));
    QCOMPARE(window_->windowTitle(), QString("Farrowcast"));
    QCOMPARE(platform_->badge.badgeNumber(), 0);
  }

  void minimised_window_presents_nothing() {
    // While minimised a push changes nothing here: no alert, no count in the title, no stored
    // badge and no sound.
    window_->showMinimized();
    QSignalSpy sounds(&services_->presenter(), &DesktopNotificationPresenter::soundStarted);
    client_->presentIncomingNotification(
        nlohmann::json::parse(R"({"aps":{"alert":"New episode","badge":3,"sound":"chime.wav"}})"));
    QVERIFY(openAlerts().isEmpty());
    QCOMPARE(window_->windowTitle(), QString("Farrowcast"));
    QCOMPARE(platform_->badge.badgeNumber(), 0);
    QCOMPARE(sounds.size(), 0);
  }

  void named_sound_plays_from_the_sounds_folder_data() {
    QTest::addColumn<QString>("sound");
    QTest::addColumn<QString>("played");
    QTest::newRow("wav_file_that_exists") << "chime.wav"
                                          << "chime.wav";
    QTest::newRow("other_format_that_exists") << "jingle.ogg"
                                              << "jingle.ogg";
    QTest::newRow("file_that_does_not_exist_buzzes") << "gong.wav"
                                                     << "";
    // A name stepping up out of the sounds folder is not played from outside it, and gets the buzz
    // like a missing file.
    QTest::newRow("name_climbing_out_buzzes") << "../data/chime.wav"
                                              << "";
  }

  void named_sound_plays_from_the_sounds_folder() {
    QFETCH(QString, sound);
    QFETCH(QString, played);
    QSignalSpy started(&services_->presenter(), &DesktopNotificationPresenter::soundStarted);
    client_->presentIncomingNotification({{"aps", {{"sound", sound.toStdString()}}}});
    QCOMPARE(started.size(), 1);
    // An empty played column means the bundled buzz; otherwise the URL is built from the canonical
    // sounds path, so the presenter must give a resolved local file.
    const QUrl expected =
        played.isEmpty()
            ? QUrl(DesktopNotificationPresenter::kVibrationSound)
            : QUrl::fromLocalFile(qPath(std::filesystem::canonical(sounds()) / played.toStdString()));
    QCOMPARE(started.front().front().toUrl(), expected);
  }

  void two_pushes_show_two_alerts() {
    const auto payload = nlohmann::json::parse(R"({"aps":{"alert":"One"}})");
    client_->presentIncomingNotification(payload);
    client_->presentIncomingNotification(payload);
    // Alerts are not merged: the same payload twice leaves two open.
    QCOMPARE(openAlerts().size(), 2);
  }

  void sounds_folder_can_be_overridden() {
    // The variable replaces the folder exactly; once unset, the default ends in
    // share/farrowcast/sounds, and unsetting it also keeps later cases on the default.
    qputenv("FARROWCAST_SOUNDS_DIR", "/opt/sounds-of-ours");
    QCOMPARE(installedSoundsFolder(), std::filesystem::path("/opt/sounds-of-ours"));
    qunsetenv("FARROWCAST_SOUNDS_DIR");
    QVERIFY(installedSoundsFolder().string().ends_with("/share/farrowcast/sounds"));
  }

 private:
  std::filesystem::path sounds() const { return folder_->path() / "sounds"; }

  std::unique_ptr<test::TempDir> folder_;
  std::unique_ptr<test::InstallationTestPlatform> platform_;
  std::unique_ptr<QDBusConnection> bus_;
  std::unique_ptr<DesktopPushServices> services_;
  std::unique_ptr<BackendClient> client_;
  std::unique_ptr<QMainWindow> window_;
};

QTEST_MAIN(DesktopNotificationPresenterTest)
#include "DesktopNotificationPresenterTest.moc"
