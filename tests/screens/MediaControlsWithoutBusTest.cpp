#include <QDBusConnection>
#include <QTest>
#include <QWebEnginePage>
#include <memory>
#include <optional>

#include "screens/EpisodeViewController.h"
#include "screens/MediaControls.h"
#include "tests/qtsupport/ScreenFixture.h"
#include "tests/support/ToneWav.h"
#include "ui/WebView.h"

using namespace farrowcast;
using farrowcast::test::ScreenFixture;

namespace {

// The length the page's media element knows, in seconds; 0 while there is none.
double mediaDuration(QWebEnginePage& page) {
  // Shared with the answer, which may come after a caller gave up waiting.
  auto answer = std::make_shared<std::optional<QVariant>>();
  page.runJavaScript(QStringLiteral("(function(){var m=document.querySelector('audio, video');"
                                    "return m && isFinite(m.duration) ? m.duration : 0;})()"),
                     [answer](const QVariant& value) { *answer = value; });
  (void)QTest::qWaitFor([&] { return answer->has_value(); }, 5000);
  return answer->value_or(QVariant()).toDouble();
}

}  // namespace

// Run where no session bus answers (CTest points the bus address at nothing).
class MediaControlsWithoutBusTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    MediaControls::keepEngineOffTheBus();
    QVERIFY(!QDBusConnection::sessionBus().isConnected());
  }

  void player_loads_its_audio_as_before_and_says_once_why_it_is_off_the_desktop() {
    ScreenFixture fixture;
    fixture.writeShowFile("tone.wav", test::toneWav(5));
    EpisodeViewController player(fixture.services());
    player.setUrl(QString::fromStdString(fixture.server().showUrl() + "tone.wav"));
    player.setEpisodeTitle(QString("Pigs & Plans"));
    player.show();
    // The engine's own media page has read the audio: it knows the length.
    QVERIFY(QTest::qWaitFor([&] { return mediaDuration(*player.webView()->page()) == 5.0; }, 20000));
    QVERIFY(player.webView()->page()->webChannel() == nullptr);
    const auto lines = fixture.log().linesStartingWith("Media controls");
    QCOMPARE(lines.size(), std::size_t(1));
    QCOMPARE(lines.front(), std::string("Media controls: no session bus, the player is not on the desktop's "
                                        "media controls\n"));
  }
};

QTEST_MAIN(MediaControlsWithoutBusTest)
#include "MediaControlsWithoutBusTest.moc"
