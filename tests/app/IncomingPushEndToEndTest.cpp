/*
 * Runs the built farrowcast binary with --notify against an app side held in this process and
 * checks what reaches the user, the badge file and the session bus. The app side is made of
 * several parts: a SingleInstance listening on a channel in a private runtime folder, push
 * services on the session bus, a BackendClient presenting in a main window, and an observer on a
 * bus connection of its own that records launcher entry Update signals. A payload travels from the
 * child process over the channel into SingleInstance. From there it goes through the services'
 * deliver and receiver into the client, then out to the presenter, the badge file and the bus.
 * When started with its own flags, the same test executable also acts as a channel holder or a
 * second claimer, which the stale-socket and hand-over cases start as child processes.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QVariantMap>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "app/desktop/DesktopPushServices.h"
#include "app/desktop/SingleInstance.h"
#include "platform/FileIconBadge.h"
#include "push/BackendClient.h"
#include "tests/push/InstallationTestPlatform.h"
#include "tests/qtsupport/OpenAlerts.h"
#include "tests/qtsupport/QtPath.h"
#include "tests/support/TempDir.h"
#include "ui/AlertView.h"

using namespace farrowcast;
using farrowcast::test::openAlerts;
using farrowcast::test::qPath;

namespace {

// lstat describes a link as itself, so a linked folder is not taken for a folder; on failure the
// mode is zeroed so the type checks report neither folder nor socket.
struct stat statOf(const QString& path) {
  struct stat info {};
  const int result = ::lstat(QFile::encodeName(path).constData(), &info);
  if (result != 0) {
    info.st_mode = 0;
  }
  return info;
}

}  // namespace

// Every launcher entry update seen on the bus, from a connection of its own.
class LauncherObserver final : public QObject {
  Q_OBJECT

 public:
  QList<QPair<QString, QVariantMap>> updates;

 public slots:
  // Each Update signal is kept with its application URI and properties, in the order received.
  void update(const QString& appUri, const QVariantMap& properties) { updates.append({appUri, properties}); }
};

// The desktop's notification daemon as the bus sees it: it records what it is asked to show.
class NotificationDaemon final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  QStringList shown;  // "summary|body"

 public slots:
  // Follows the desktop notifications Notify signature, app name, replaces id, icon, summary,
  // body, actions, hints and timeout, keeping only summary and body.
  uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
              const QStringList&, const QVariantMap&, int) {
    shown.append(summary + QLatin1Char('|') + body);
    // Returns a fresh id for each call, counting from 1.
    return static_cast<uint>(shown.size());
  }
};

// `farrowcast --notify` against the running app's side, on a private session bus: what the user sees, the
// badge kept and published, the desktop notification while minimised, and the per-user socket.
class IncomingPushEndToEndTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // A failure here stops the whole suite, since every case needs the binary and a session bus.
    QVERIFY2(!qEnvironmentVariableIsEmpty("FARROWCAST_BINARY"), "the farrowcast binary to drive");
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run on a private session bus");
  }

  void init() {
    folder_ = std::make_unique<test::TempDir>();
    // Both the folder and the runtime folder are set owner-only, as a runtime folder is expected
    // to be, so the channel folder is made under private parents.
    QVERIFY(::chmod(folder_->path().c_str(), 0700) == 0);
    std::filesystem::create_directory(folder_->path() / "runtime");
    QVERIFY(::chmod((folder_->path() / "runtime").c_str(), 0700) == 0);
    platform_ = std::make_unique<test::InstallationTestPlatform>(folder_->path() / "data");
    services_ = std::make_unique<DesktopPushServices>(
        platform_->badge, QDBusConnection::sessionBus(),
        DesktopPushServices::Settings{folder_->path() / "sounds", "Farrowcast"});
    instance_ = std::make_unique<SingleInstance>(channelFolder());
    // A payload arriving on the channel goes to the services' deliver, which hands it to the
    // receiver set below and so to the client.
    instance_->setPushReceiver([this](const nlohmann::json& payload) { services_->deliver(payload); });
    client_ = std::make_unique<BackendClient>(
        BackendClientServices{platform_->folder, platform_->clock, platform_->uuids, platform_->zone,
                              services_->iconBadge(), platform_->appInformation, platform_->log});
    client_->setNotificationPresenter(&services_->presenter());
    services_->setReceiver(
        [this](const nlohmann::json& payload) { client_->presentIncomingNotification(payload); });
    window_ = std::make_unique<QMainWindow>();
    window_->setCentralWidget(new QLabel(QStringLiteral("list")));
    services_->setMainWindow(window_.get(), QStringLiteral("Farrowcast"));
    // The instance gets the window so that a second start handing over can raise it.
    instance_->setMainWindow(window_.get());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

    observer_ = std::make_unique<LauncherObserver>();
    observerBus_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("observer")));
    // An empty service and path match Update signals from any sender and any object.
    QVERIFY(observerBus_->connect(QString(), QString(), LauncherEntryBadge::kInterface,
                                  QStringLiteral("Update"), observer_.get(),
                                  SLOT(update(QString, QVariantMap))));
  }

  void cleanup() {
    test::deleteOpenAlerts();
    // The observer connection object is dropped before its named connection is closed, and the
    // daemon connection of the minimised case is closed here as well so it does not carry over to
    // a later case.
    observerBus_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("observer"));
    QDBusConnection::disconnectFromBus(QStringLiteral("daemon"));
    observer_.reset();
    client_.reset();
    window_.reset();
    instance_.reset();
    services_.reset();
    platform_.reset();
    folder_.reset();
  }

  void notify_shows_the_alert_and_publishes_the_badge_data() {
    QTest::addColumn<bool>("fromStandardInput");
    QTest::newRow("payload_from_a_file") << false;
    QTest::newRow("payload_from_standard_input") << true;
  }

  void notify_shows_the_alert_and_publishes_the_badge() {
    QFETCH(bool, fromStandardInput);
    // The claim makes this process the running instance whose channel the child connects to.
    QCOMPARE(instance_->claim(), InstanceChannel::Claim::Listening);
    const QByteArray payload = R"({"aps":{"alert":"New episode","badge":3,"sound":"default"},"id":7})";

    // An argument of "-" makes the child read the payload from its standard input, which notify
    // fills with payload.
    const auto [status, errors] =
        fromStandardInput ? notify({"-"}, payload) : notify({writePayload(payload)});
    QCOMPARE(status, 0);
    QVERIFY2(errors.isEmpty(), errors.constData());

    const QList<AlertView*> alerts = openAlerts();
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts.front()->windowTitle(), QString("Farrowcast"));
    QCOMPARE(alerts.front()->informativeText(), QString("New episode"));
    QCOMPARE(alerts.front()->cancelButton()->text(), QString("OK"));
    QCOMPARE(window_->windowTitle(), QString("Farrowcast (3)"));
    // A new FileIconBadge over the same folder reads the kept number back from the file.
    QCOMPARE(FileIconBadge(PrivateFolder(folder_->path() / "data"), platform_->log).badgeNumber(), 3);

    // The bus signal arrives asynchronously, hence the retrying comparison; count must travel as a
    // 64-bit integer.
    QTRY_COMPARE(observer_->updates.size(), 1);
    const auto& [appUri, properties] = observer_->updates.front();
    QCOMPARE(appUri, QString("application://org.farrowcast.Farrowcast.desktop"));
    QCOMPARE(properties.value("count").metaType(), QMetaType::fromType<qlonglong>());
    QCOMPARE(properties.value("count").toLongLong(), 3);
    QCOMPARE(properties.value("count-visible"), QVariant(true));
  }

  void alert_shows_its_text_as_given_and_bounded_data() {
    QTest::addColumn<QString>("alert");
    // Markup, an image and a link must all appear as plain characters.
    QTest::newRow("markup") << R"(New <b>episode</b> <img src=/etc/hostname> <a href=ssh://host/>here</a>)";
    QTest::newRow("a_million_characters") << QString(1000000, QLatin1Char('x'));
  }

  // Tags stay characters, and a huge text is cut while "OK" stays on screen.
  void alert_shows_its_text_as_given_and_bounded() {
    QFETCH(QString, alert);
    QCOMPARE(instance_->claim(), InstanceChannel::Claim::Listening);
    const nlohmann::json payload = {{"aps", {{"alert", alert.toStdString()}}}};
    const auto [status, errors] = notify({writePayload(QByteArray::fromStdString(payload.dump()))});
    QVERIFY2(status == 0, errors.constData());
    QTRY_COMPARE(openAlerts().size(), 1);
    AlertView* shown = openAlerts().front();
    auto* label = shown->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    QVERIFY(label != nullptr);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    // Zero-width spaces in the shown text are ignored, so the comparison holds whether or not the
    // view inserts them.
    const QString text = label->text().remove(QChar(0x200B));
    // Up to kMaxShownCharacters the text must be shown exactly; the million-character row must be
    // cut to at most that many plus one, ending in an ellipsis.
    if (alert.size() <= AlertView::kMaxShownCharacters) {
      QCOMPARE(text, alert);
    } else {
      QVERIFY(text.size() <= AlertView::kMaxShownCharacters + 1);
      QVERIFY(text.endsWith(QChar(0x2026)));
    }
    // The OK button's global rectangle must lie within the screen's available area, so a huge text
    // cannot push it off.
    const QRect ok(shown->cancelButton()->mapToGlobal(QPoint(0, 0)), shown->cancelButton()->size());
    QVERIFY(shown->screen()->availableGeometry().contains(ok));
  }

  void badge_0_publishes_an_invisible_count() {
    QCOMPARE(instance_->claim(), InstanceChannel::Claim::Listening);
    QCOMPARE(notify({writePayload(R"({"aps":{"badge":0}})")}).first, 0);
    QTRY_COMPARE(observer_->updates.size(), 1);
    QCOMPARE(observer_->updates.front().second.value("count").toLongLong(), 0);
    QCOMPARE(observer_->updates.front().second.value("count-visible"), QVariant(false));
    QCOMPARE(window_->windowTitle(), QString("Farrowcast"));
  }

  void minimised_app_gets_a_desktop_notification_instead() {
    NotificationDaemon daemon;
    QDBusConnection daemonBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("daemon"));
    // This connection takes the notifications service name so that the presenter's call reaches
    // the recording daemon.
    QVERIFY(daemonBus.registerObject(DesktopNotifications::kPath, &daemon, QDBusConnection::ExportAllSlots));
    QVERIFY(daemonBus.registerService(DesktopNotifications::kService));
    QCOMPARE(instance_->claim(), InstanceChannel::Claim::Listening);
    window_->showMinimized();

    QCOMPARE(notify({writePayload(R"({"aps":{"alert":"New <b>episode</b>","badge":3}})")}).first, 0);
    // The body reaches the daemon with its angle brackets escaped as entities, and neither an
    // alert nor a stored badge follows.
    QTRY_COMPARE(daemon.shown, QStringList{"Farrowcast|New &lt;b&gt;episode&lt;/b&gt;"});
    QVERIFY(openAlerts().isEmpty());
    QCOMPARE(platform_->badge.badgeNumber(), 0);
    // No update can be waited for, so a short fixed wait comes before checking that none was
    // published.
    QTest::qWait(200);
    QVERIFY(observer_->updates.isEmpty());
  }

  void notify_refuses_with_a_clear_message_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("message");
    // With no instance claiming, nothing listens on the channel and the child must say so.
    QTest::newRow("no_instance_running") << false << QByteArray(R"({"aps":{}})") << "no running Farrowcast";
    QTest::newRow("payload_a_list") << true << QByteArray("[1,2]") << "the payload is not a JSON object";
    QTest::newRow("payload_no_json") << true << QByteArray("{\"aps\":") << "the payload is not a JSON object";
    QTest::newRow("payload_empty") << true << QByteArray() << "the payload is not a JSON object";
  }

  void notify_refuses_with_a_clear_message() {
    QFETCH(bool, running);
    QFETCH(QByteArray, payload);
    QFETCH(QString, message);
    if (running) {
      QCOMPARE(instance_->claim(), InstanceChannel::Claim::Listening);
    }
    const auto [status, errors] = notify({writePayload(payload)});
    // Every refusal exits non-zero with its message on stderr and shows no alert.
    QVERIFY(status != 0);
    QVERIFY2(errors.contains(message.toUtf8()), errors.constData());
    QVERIFY(openAlerts().isEmpty());
  }

  void notify_without_a_readable_file_fails() {
    QCOMPARE(instance_->claim(), InstanceChannel::Claim::Listening);
    // The named payload file is never written, so reading it fails.
    const auto [status, errors] = notify({qPath(folder_->path() / "missing.json")});
    QVERIFY(status != 0);
    QVERIFY2(errors.contains("cannot read the payload"), errors.constData());
  }

  void socket_is_private_to_the_user_data() {
    QTest::addColumn<bool>("folderExistedOpen");
    QTest::newRow("folder_made_private") << false;
    QTest::newRow("open_folder_closed_again") << true;
  }

  void socket_is_private_to_the_user() {
    QFETCH(bool, folderExistedOpen);
    if (folderExistedOpen) {
      // The channel folder is made beforehand with 0755, so the claim must close it down to 0700.
      QVERIFY(QDir().mkpath(channelFolder()));
      QVERIFY(::chmod(QFile::encodeName(channelFolder()).constData(), 0755) == 0);
    }
    QCOMPARE(instance_->claim(), InstanceChannel::Claim::Listening);
    const struct stat folder = statOf(channelFolder());
    QVERIFY(S_ISDIR(folder.st_mode));
    QCOMPARE(folder.st_mode & 0777, 0700u);
    QCOMPARE(folder.st_uid, ::getuid());
    const struct stat socket = statOf(instance_->channel().socketPath());
    QVERIFY(S_ISSOCK(socket.st_mode));
    QCOMPARE(socket.st_uid, ::getuid());
    // The socket grants nothing to group or others.
    QCOMPARE(socket.st_mode & 077, 0u);
  }

  void folder_that_is_a_link_is_refused() {
    const QString elsewhere = qPath(folder_->path() / "elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    // The channel folder path is made a symbolic link to a real folder, which the claim must
    // refuse.
    QVERIFY(QFile::link(elsewhere, channelFolder()));
    QString error;
    QCOMPARE(instance_->claim(&error), InstanceChannel::Claim::Failed);
    QVERIFY2(error.contains("not a folder of this user's"), qPrintable(error));
  }

  void stale_socket_of_a_killed_instance_does_not_block_the_next_start() {
    QProcess holder;
    // Starts this same executable in its holding role, waits for its "listening" line, then kills
    // it with SIGKILL so its socket file stays in place.
    holder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--hold-channel"), channelFolder()});
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("listening"));
    ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
    QVERIFY(holder.waitForFinished(10000));
    QVERIFY(S_ISSOCK(statOf(instance_->channel().socketPath()).st_mode));  // left behind

    // The claim must take over the dead instance's socket and listen again, and a push then gets
    // through.
    QCOMPARE(instance_->claim(), InstanceChannel::Claim::Listening);
    QCOMPARE(notify({writePayload(R"({"aps":{"alert":"After"}})")}).first, 0);
    QCOMPARE(openAlerts().size(), 1);
  }

  void second_start_hands_over_and_raises_the_window() {
    QCOMPARE(instance_->claim(), InstanceChannel::Claim::Listening);
    window_->showMinimized();
    QProcess second;
    // Starts this same executable in its claiming role against the channel already held here.
    second.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--claim-channel"), channelFolder()});
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
    // The second start hands over to this process, which must restore and show its window and keep
    // listening.
    QCOMPARE(second.readAllStandardOutput().trimmed(), QByteArray("handed-over"));
    QVERIFY(!window_->isMinimized());
    QVERIFY(window_->isVisible());
    QVERIFY(instance_->channel().isListening());
  }

 private:
  QString channelFolder() const { return qPath(folder_->path() / "runtime" / "Farrowcast"); }

  QString writePayload(const QByteArray& payload) {
    // payloads_ lives as long as the test object, so file names stay unique across all cases of a
    // run.
    const auto path = folder_->path() / ("payload-" + std::to_string(++payloads_) + ".json");
    std::ofstream(path, std::ios::binary) << payload.toStdString();
    return qPath(path);
  }

  // Runs `farrowcast --notify ARGS` with the runtime folder of this test; the event loop keeps turning so
  // that the app's side answers. Gives the exit status (or -1) and what it wrote to stderr.
  std::pair<int, QByteArray> notify(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the child at this test's runtime folder, where the channel folder lives.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), qPath(folder_->path() / "runtime"));
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("FARROWCAST_BINARY"),
                  QStringList{QStringLiteral("--notify")} + arguments);
    if (!process.waitForStarted(10000)) {
      return {-1, "did not start"};
    }
    // Input is written and the channel closed even when empty, so a child reading standard input
    // sees end of file.
    process.write(input);
    process.closeWriteChannel();
    const bool ended = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 15000);
    // A crash or a 15-second timeout both give -1 with a short reason instead of stderr.
    if (!ended || process.exitStatus() != QProcess::NormalExit) {
      return {-1, "did not end"};
    }
    return {process.exitCode(), process.readAllStandardError()};
  }

  int payloads_ = 0;
  std::unique_ptr<test::TempDir> folder_;
  std::unique_ptr<test::InstallationTestPlatform> platform_;
  std::unique_ptr<DesktopPushServices> services_;
  std::unique_ptr<SingleInstance> instance_;
  std::unique_ptr<BackendClient> client_;
  std::unique_ptr<QMainWindow> window_;
  std::unique_ptr<LauncherObserver> observer_;
  std::unique_ptr<QDBusConnection> observerBus_;
};

// Besides the suite, two roles the suite starts as processes of its own: an instance that holds the
// channel until it is killed, and a second start that claims it and says what happened.
int main(int argc, char** argv) {
  // Exactly two arguments with one of the role flags select a role; anything else runs the suite.
  if (argc == 3 &&
      (std::strcmp(argv[1], "--hold-channel") == 0 || std::strcmp(argv[1], "--claim-channel") == 0)) {
    QCoreApplication application(argc, argv);
    InstanceChannel channel(QString::fromLocal8Bit(argv[2]));
    const InstanceChannel::Claim claim = channel.claim();
    if (std::strcmp(argv[1], "--claim-channel") == 0) {
      // The claiming role always exits 0 and reports the outcome on stdout for the parent to read.
      std::puts(claim == InstanceChannel::Claim::HandedOver ? "handed-over" : "not-handed-over");
      return 0;
    }
    if (claim != InstanceChannel::Claim::Listening) {
      return 3;
    }
    std::puts("listening");
    // Flushed so that the parent's waitForReadyRead sees the line before this process settles into
    // its event loop.
    std::fflush(stdout);
    // Runs until killed, keeping the channel open.
    return QCoreApplication::exec();
  }
  // The suite needs a QApplication because it shows widgets.
  QApplication application(argc, argv);
  IncomingPushEndToEndTest suite;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&suite, argc, argv);
}

#include "IncomingPushEndToEndTest.moc"
