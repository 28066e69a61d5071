/*
 * Tests the app's MPRIS player on the session bus as seen from outside: playing an episode
 * publishes the player, desktop-style calls change its state, and closing the screen takes it off
 * the bus. Each test gets a fresh ScreenFixture serving a generated 30-second tone. BusClient
 * opens its own named bus connection, sends each call asynchronously and runs the event loop until
 * the reply arrives, so the app in this same process can answer. It also records the
 * PropertiesChanged and Seeked signals the player emits. initTestCase calls keepEngineOffTheBus
 * before any web view exists.
 */
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "screens/DescriptionViewController.h"
#include "screens/EpisodeCustomCell.h"
#include "screens/EpisodeViewController.h"
#include "screens/MediaControls.h"
#include "tests/qtsupport/ListInTabs.h"
#include "tests/qtsupport/ScreenFixture.h"
#include "tests/support/ToneWav.h"
#include "ui/NavigationController.h"

using namespace farrowcast;
using farrowcast::test::FeedItem;
using farrowcast::test::ScreenFixture;

namespace {

constexpr char kPlayer[] = "org.mpris.MediaPlayer2.Player";
constexpr char kApplication[] = "org.mpris.MediaPlayer2";
// MPRIS positions and lengths are in microseconds, so a 30-second tone has a length of 30 *
// 1000000 = 30000000.
constexpr qlonglong kSecond = 1000000;
constexpr int kToneSeconds = 30;
// How long a page may take to load its audio on a busy machine.
constexpr int kLoadMs = 40000;

// The list in a navigation stack inside tabs, with the app's segues to the player.
struct ListWindow : test::ListInTabs {
  // Both segues build an EpisodeViewController; the lambdas hold services by reference, so the
  // services must outlive the window.
  explicit ListWindow(ScreenServices& services) : ListInTabs(services) {
    segues.registerSegue("episodePlay", [&] { return std::make_unique<EpisodeViewController>(services); });
    segues.registerSegue("episodePage", [&] { return std::make_unique<EpisodeViewController>(services); });
  }
};

// A map read from a reply or a signal arrives as an unparsed QDBusArgument and is demarshalled
// with qdbus_cast; anything else is converted directly.
QVariantMap asMap(const QVariant& value) {
  if (value.canConvert<QDBusArgument>()) {
    return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
  }
  return value.toMap();
}

// Another client of the session bus, as a panel widget or playerctl is: every call goes over the bus and
// is awaited while the app's event loop runs.
class BusClient final : public QObject {
  Q_OBJECT

 public:
  // Uses a separate named connection rather than sessionBus(), so calls reach the app's service
  // through the bus daemon. The signal matches leave the sender empty, so they accept the signals
  // from whichever connection owns the name.
  BusClient() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"))) {
    bus_.connect(QString(), QString::fromLatin1(MediaControls::kObjectPath),
                 QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    bus_.connect(QString(), QString::fromLatin1(MediaControls::kObjectPath), QString::fromLatin1(kPlayer),
                 QStringLiteral("Seeked"), this, SLOT(seekedTo(qlonglong)));
  }
  // Closes the named connection; connectToBus with a name that is still open returns that
  // connection, so the next test's client would otherwise share it.
  ~BusClient() override { QDBusConnection::disconnectFromBus(QStringLiteral("client")); }

  // Waiting with qWaitFor keeps events flowing, which lets the app answer in this process; the 12
  // s wait outlasts the 10 s call timeout, so a silent service ends with an error reply.
  QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments = {},
                    const QString& service = QString::fromLatin1(MediaControls::kServiceName),
                    const QString& path = QString::fromLatin1(MediaControls::kObjectPath)) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    QDBusPendingCall pending = bus_.asyncCall(message, 10000);
    QDBusPendingCallWatcher watcher(pending);
    (void)QTest::qWaitFor([&] { return watcher.isFinished(); }, 12000);
    return pending.reply();
  }
  bool ok(const QString& method, const QVariantList& arguments = {}) {
    return call(QString::fromLatin1(kPlayer), method, arguments).type() == QDBusMessage::ReplyMessage;
  }
  // Properties.Get answers with a variant wrapped in QDBusVariant; an error reply or an empty
  // answer gives an invalid QVariant, which reads as an empty string, 0 or false.
  QVariant property(const char* interface, const char* name) {
    const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {QString::fromLatin1(interface), QString::fromLatin1(name)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
      return {};
    }
    return reply.arguments().front().value<QDBusVariant>().variant();
  }
  QString status() { return property(kPlayer, "PlaybackStatus").toString(); }
  qlonglong position() { return property(kPlayer, "Position").toLongLong(); }
  QVariantMap metadata() { return asMap(property(kPlayer, "Metadata")); }
  // Asks the bus daemon for every name and keeps those under the MPRIS prefix, so comparing the
  // result with a single name also checks that no other MPRIS player is on the bus.
  QStringList mediaPlayers() {
    const QDBusMessage reply =
        call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"), {},
             QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"));
    QStringList players;
    for (const QString& name : reply.arguments().value(0).toStringList()) {
      if (name.startsWith(QStringLiteral("org.mpris.MediaPlayer2."))) {
        players.append(name);
      }
    }
    return players;
  }
  bool published() { return mediaPlayers().contains(QString::fromLatin1(MediaControls::kServiceName)); }
  bool waitForStatus(const QString& wanted) {
    return QTest::qWaitFor([&] { return status() == wanted; }, 15000);
  }

  // The PlaybackStatus values announced so far, in order.
  QStringList announcedStatus;
  QList<QVariantMap> announcedMetadata;
  QList<qlonglong> seeks;

 private slots:
  // Changes on other interfaces, such as the root org.mpris.MediaPlayer2, are dropped; of the
  // player's changes, only PlaybackStatus and Metadata are recorded.
  void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (interface != QString::fromLatin1(kPlayer)) {
      return;
    }
    if (changed.contains(QStringLiteral("PlaybackStatus"))) {
      announcedStatus.append(changed.value(QStringLiteral("PlaybackStatus")).toString());
    }
    if (changed.contains(QStringLiteral("Metadata"))) {
      announcedMetadata.append(asMap(changed.value(QStringLiteral("Metadata"))));
    }
  }
  void seekedTo(qlonglong position) { seeks.append(position); }

 private:
  QDBusConnection bus_;
};

// The default slack is half a second: 10.4 s against 10 s passes, and 10.6 s does not.
bool near(qlonglong position, qlonglong wanted, qlonglong slack = kSecond / 2) {
  return std::abs(position - wanted) <= slack;
}

}  // namespace

class MediaControlsTest final : public QObject {
  Q_OBJECT

  std::unique_ptr<ScreenFixture> fixture_;

  std::string toneUrl() const { return fixture_->server().showUrl() + "tone.wav"; }

 private slots:
  void initTestCase() {
    // As the app does before its first web view.
    MediaControls::keepEngineOffTheBus();
    QVERIFY(QDBusConnection::sessionBus().isConnected());
  }
  // Every test gets a fresh served directory holding a 30-second tone.
  void init() {
    fixture_ = std::make_unique<ScreenFixture>();
    fixture_->writeShowFile("tone.wav", test::toneWav(kToneSeconds));
  }
  void cleanup() { fixture_.reset(); }

  // A user plays an episode from the list and uses the desktop's controls while it plays, then goes back.
  void played_episode_answers_the_desktops_controls_until_back() {
    // The title carries blanks, line ends and an &amp; entity, so the Metadata check below also
    // proves trimming and unescaping.
    fixture_->serveFeed({FeedItem{"\n      Pigs &amp; Plans\n    ", "http://127.0.0.1:9/episode", "About",
                                  "Tue, 02 Dec 2014 10:00:00 -0500", toneUrl()}});
    ListWindow window(fixture_->services());
    QTest::mouseClick(window.cell(0)->playButton(), Qt::LeftButton);
    // QPointer turns null once the controller is deleted, which is how the pop at the end is
    // confirmed.
    QPointer<ScreenController> player = window.stack->topViewController();
    QVERIFY(qobject_cast<EpisodeViewController*>(player.data()) != nullptr);

    BusClient bus;
    QVERIFY(QTest::qWaitFor([&] { return bus.published(); }, 10000));
    QCOMPARE(bus.property(kApplication, "Identity").toString(), QString("Farrowcast"));
    QCOMPARE(bus.property(kApplication, "DesktopEntry").toString(), QString("org.farrowcast.Farrowcast"));
    QCOMPARE(bus.property(kApplication, "CanRaise").toBool(), true);
    QCOMPARE(bus.property(kPlayer, "CanControl").toBool(), true);

    // The length comes once the engine has read the audio's header; the title is the row's, trimmed.
    QVERIFY(QTest::qWaitFor([&] { return bus.metadata().contains("mpris:length"); }, kLoadMs));
    const QVariantMap metadata = bus.metadata();
    QCOMPARE(metadata.value("xesam:title").toString(), QString("Pigs & Plans"));
    QCOMPARE(metadata.value("xesam:url").toString(), QString::fromStdString(toneUrl()));
    QCOMPARE(metadata.value("mpris:length").toLongLong(), kToneSeconds * kSecond);
    // The track id is kept because the SetPosition calls below pass it back.
    const auto trackId = metadata.value("mpris:trackid").value<QDBusObjectPath>();
    QVERIFY(trackId.path().startsWith("/org/farrowcast/Farrowcast/"));
    QVERIFY(QTest::qWaitFor([&] { return !bus.announcedMetadata.isEmpty(); }, 5000));
    QCOMPARE(bus.announcedMetadata.back().value("mpris:length").toLongLong(), kToneSeconds * kSecond);
    QCOMPARE(bus.property(kPlayer, "CanSeek").toBool(), true);
    QCOMPARE(bus.property(kPlayer, "CanPlay").toBool(), true);
    // The page does not start by itself; the desktop's Play does.
    QCOMPARE(bus.status(), QString("Stopped"));

    QVERIFY(bus.ok("Play"));
    QVERIFY(bus.waitForStatus("Playing"));
    // Over 1.5 s of play the position must grow by more than half a second.
    const qlonglong started = bus.position();
    QTest::qWait(1500);
    QVERIFY2(bus.position() > started + kSecond / 2, qPrintable(QString::number(bus.position())));
    // One player of this page on the desktop: the app's, not the engine's as well.
    QCOMPARE(bus.mediaPlayers(), QStringList{MediaControls::kServiceName});

    QVERIFY(bus.ok("Pause"));
    QVERIFY(bus.waitForStatus("Paused"));
    const qlonglong paused = bus.position();
    QTest::qWait(700);
    // While paused, the position must not move at all over 700 ms.
    QCOMPARE(bus.position(), paused);
    QVERIFY(QTest::qWaitFor([&] { return bus.announcedStatus.endsWith("Paused"); }, 5000));
    QVERIFY(bus.announcedStatus.contains("Playing"));

    // SetPosition takes the track id and an absolute position, 10 s here, and is answered by a
    // Seeked signal near that value.
    QVERIFY(bus.ok("SetPosition", {QVariant::fromValue(trackId), 10 * kSecond}));
    QVERIFY(QTest::qWaitFor([&] { return near(bus.position(), 10 * kSecond); }, 10000));
    QVERIFY(
        QTest::qWaitFor([&] { return !bus.seeks.isEmpty() && near(bus.seeks.back(), 10 * kSecond); }, 5000));
    // Seek is relative: from 10 s, +5 s lands near 15 s.
    QVERIFY(bus.ok("Seek", {5 * kSecond}));
    QVERIFY(QTest::qWaitFor([&] { return near(bus.position(), 15 * kSecond); }, 10000));
    // Past the end there is no next track to go to; another track's position is not this one's.
    QVERIFY(bus.ok("Seek", {60 * kSecond}));
    QVERIFY(bus.ok("SetPosition",
                   {QVariant::fromValue(QDBusObjectPath("/org/farrowcast/Farrowcast/other")), 2 * kSecond}));
    QVERIFY(bus.ok("SetPosition", {QVariant::fromValue(trackId), (kToneSeconds + 1) * kSecond}));
    QTest::qWait(700);
    QVERIFY2(near(bus.position(), 15 * kSecond), qPrintable(QString::number(bus.position())));
    QCOMPARE(bus.status(), QString("Paused"));

    QVERIFY(bus.ok("PlayPause"));
    QVERIFY(bus.waitForStatus("Playing"));
    // After Stop the position returns to 0, and PlayPause from Stopped starts playing again.
    QVERIFY(bus.ok("Stop"));
    QVERIFY(bus.waitForStatus("Stopped"));
    QVERIFY(QTest::qWaitFor([&] { return bus.position() == 0; }, 5000));
    QVERIFY(bus.ok("PlayPause"));
    QVERIFY(bus.waitForStatus("Playing"));

    // Back ends the player, its playing and its place on the desktop.
    window.stack->popViewController();
    QVERIFY(QTest::qWaitFor([&] { return player.isNull(); }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return !bus.published(); }, 5000));
    QCOMPARE(bus.mediaPlayers(), QStringList());
  }

  // The second page takes over the published metadata. Destroying the first page after that leaves
  // the name and the second's title in place, and the second can still be played. Only when the
  // second goes does the name leave the bus.
  void second_player_takes_the_name_over_and_keeps_it_when_the_first_ends() {
    BusClient bus;
    const QString url = QString::fromStdString(toneUrl());
    auto first = std::make_unique<EpisodeViewController>(fixture_->services());
    first->setUrl(url);
    first->setEpisodeTitle(QString("First"));
    first->show();
    QVERIFY(QTest::qWaitFor([&] { return bus.metadata().value("xesam:title") == "First"; }, 10000));

    auto second = std::make_unique<EpisodeViewController>(fixture_->services());
    second->setUrl(url);
    second->setEpisodeTitle(QString("Second"));
    second->show();
    QVERIFY(QTest::qWaitFor([&] { return bus.metadata().value("xesam:title") == "Second"; }, 10000));
    // Waits until the second player can play before the first is destroyed.
    QVERIFY(QTest::qWaitFor([&] { return bus.property(kPlayer, "CanPlay").toBool(); }, kLoadMs));

    first.reset();
    QTest::qWait(300);
    QVERIFY(bus.published());
    QCOMPARE(bus.metadata().value("xesam:title").toString(), QString("Second"));
    QVERIFY(bus.ok("Play"));
    QVERIFY(bus.waitForStatus("Playing"));

    second.reset();
    QVERIFY(QTest::qWaitFor([&] { return !bus.published(); }, 5000));
  }

  // The same screen showing an episode's web page is no player.
  void page_screen_stays_off_the_desktops_controls() {
    BusClient bus;
    // An HTML page with its own audio element, unlike the bare tone file the player tests load;
    // after 1.5 s no MPRIS name exists at all.
    fixture_->writeShowFile("episode.html",
                            "<html><body><audio src=\"tone.wav\" controls></audio></body></html>");
    EpisodeViewController page(fixture_->services());
    page.setUrl(QString::fromStdString(fixture_->server().showUrl() + "episode.html"));
    page.show();
    QTest::qWait(1500);
    QCOMPARE(bus.mediaPlayers(), QStringList());
  }

  // The window is minimized and the player is published before Raise is called, so the window
  // leaving the minimized state shows that Raise was handled.
  void raise_brings_the_players_window_forward() {
    BusClient bus;
    EpisodeViewController player(fixture_->services());
    player.setUrl(QString::fromStdString(toneUrl()));
    player.setEpisodeTitle(QString("Raised"));
    player.show();
    player.showMinimized();
    QVERIFY(QTest::qWaitFor([&] { return player.isMinimized(); }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return bus.published(); }, 10000));
    QCOMPARE(bus.call(kApplication, "Raise").type(), QDBusMessage::ReplyMessage);
    QVERIFY(QTest::qWaitFor([&] { return !player.isMinimized(); }, 5000));
  }
};

QTEST_MAIN(MediaControlsTest)
#include "MediaControlsTest.moc"
