#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "app/HouseAdSource.h"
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
    QVERIFY(loaded.wait(2000));
    QCOMPARE(failed.size(), 0);

    QImage image(320, 50, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    source.paintAd(painter, image.rect());
    painter.end();
    QVERIFY(image.pixelColor(160, 2).alpha() > 0);
    QVERIFY(image.pixelColor(160, 2) != image.pixelColor(30, 25));  // artwork, not a flat fill
  }

  void house_ad_action_opens_the_show_site_in_the_browser() {
    FakeOpenService desktop({"http", "https"});
    HouseAdSource source(desktop, QUrl("http://127.0.0.1:47831/"), 0);
    QVERIFY(source.actionLeavesApplication());
    source.performAction();
    QCOMPARE(desktop.opened(), QList<QUrl>{QUrl("http://127.0.0.1:47831/")});
  }

  void no_ads_source_always_fails() {
    FailingAdSource source;
    QSignalSpy loaded(&source, &FailingAdSource::adLoaded);
    QSignalSpy failed(&source, &FailingAdSource::adFailed);
    source.start();
    QCOMPARE(failed.size(), 0);
    QVERIFY(failed.wait(1000));
    QCOMPARE(loaded.size(), 0);
  }
};

QTEST_MAIN(HouseAdSourceTest)
#include "HouseAdSourceTest.moc"
