/*
 * Checks the house ad source and the failing ad source through their signals, their painting and
 * their action. A fake open service records the URLs it is asked to open. The house source must
 * report loaded only after start returns and must draw artwork into whatever rectangle it is
 * given. The failing source must report failure, also only after start returns.
 */
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "app/desktop/HouseAdSource.h"
#include "tests/qtsupport/FakeOpenService.h"

using farrowcast::FailingAdSource;
using farrowcast::HouseAdSource;
using farrowcast::test::FakeOpenService;

class HouseAdSourceTest final : public QObject {
  Q_OBJECT

 private slots:
  void house_ad_loads_shortly_after_start_and_draws_the_show_banner() {
    FakeOpenService desktop({"http", "https"});
    HouseAdSource source(desktop, QUrl("http://127.0.0.1:47831/"));
    QSignalSpy loaded(&source, &HouseAdSource::adLoaded);
    QSignalSpy failed(&source, &HouseAdSource::adFailed);
    source.start();
    QCOMPARE(loaded.size(), 0);  // never from inside start
    // The event loop runs while waiting up to 2000 ms for the loaded signal.
    QVERIFY(loaded.wait(2000));
    QCOMPARE(failed.size(), 0);

    QImage image(320, 50, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    source.paintAd(painter, image.rect());
    painter.end();
    // The top-centre pixel must not stay transparent, so something was painted there.
    QVERIFY(image.pixelColor(160, 2).alpha() > 0);
    QVERIFY(image.pixelColor(160, 2) != image.pixelColor(30, 25));  // artwork, not a flat fill
  }

  // The artwork is drawn once per size and copied after: a banner that changes size, or is drawn elsewhere
  // in the view, must still get the artwork at that size and place.
  void house_ad_follows_a_new_size_and_place() {
    FakeOpenService desktop({"http", "https"});
    HouseAdSource resized(desktop, QUrl("http://127.0.0.1:47831/"), 0);
    HouseAdSource fresh(desktop, QUrl("http://127.0.0.1:47831/"), 0);
    const auto paint = [](const HouseAdSource& source, const QRect& rect) {
      QImage image(660, 120, QImage::Format_ARGB32);
      image.fill(Qt::transparent);
      QPainter painter(&image);
      source.paintAd(painter, rect);
      return image;
    };
    // The source is first painted at 320x50 so that whatever it keeps for that size is in place,
    // then it must match a fresh source painting 640x100 offset by (10, 5).
    paint(resized, QRect(0, 0, 320, 50));
    const QRect larger(10, 5, 640, 100);
    const QImage expected = paint(fresh, larger);
    QCOMPARE(paint(resized, larger), expected);
    QCOMPARE(expected.pixelColor(5, 2).alpha(), 0);  // nothing outside the banner's place
  }

  void house_ad_action_opens_the_show_site_in_the_browser() {
    FakeOpenService desktop({"http", "https"});
    HouseAdSource source(desktop, QUrl("http://127.0.0.1:47831/"), 0);
    // The action is reported as leaving the application, and performing it opens exactly the site
    // URL once through the service.
    QVERIFY(source.actionLeavesApplication());
    source.performAction();
    QCOMPARE(desktop.opened(), QList<QUrl>{QUrl("http://127.0.0.1:47831/")});
  }

  void no_ads_source_always_fails() {
    FailingAdSource source;
    QSignalSpy loaded(&source, &FailingAdSource::adLoaded);
    QSignalSpy failed(&source, &FailingAdSource::adFailed);
    source.start();
    // Failure, like loading, must never be signalled from inside start, only once the event loop
    // runs.
    QCOMPARE(failed.size(), 0);
    QVERIFY(failed.wait(1000));
    QCOMPARE(loaded.size(), 0);
  }
};

QTEST_MAIN(HouseAdSourceTest)
#include "HouseAdSourceTest.moc"
