/*
 * Checks the splash shown while the feed is read. It shows the feed address and the bytes read so
 * far. Its progress callback hands back the caller's answer on whether to go on, and posted events
 * still run during that callback.
 */
#include <QLabel>
#include <QTest>

#include "app/launch/LaunchSplash.h"

namespace farrowcast {

class LaunchSplashTest : public QObject {
  Q_OBJECT

 private slots:
  void shows_the_address_and_the_bytes_read_and_answers_whether_to_go_on() {
    // Fixes the locale so that 123456 is grouped with a comma as "123,456".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    LaunchSplash splash("http://127.0.0.1:47831/farrowcast.xml");
    splash.show();
    const auto* address = splash.findChild<QLabel*>("feedAddressLabel");
    QVERIFY(address);
    QVERIFY(address->text().contains("http://127.0.0.1:47831/farrowcast.xml"));

    bool goOn = true;
    const auto progress = splash.progress([&] { return goOn; });
    QVERIFY(progress(123456));
    QCOMPARE(splash.bytesReadText(), QString("123,456 bytes read"));
    goOn = false;
    QVERIFY(!progress(123457));
  }

  void posted_work_runs_while_the_read_blocks_the_loop() {
    LaunchSplash splash("http://127.0.0.1:9/feed.xml");
    bool ran = false;
    QMetaObject::invokeMethod(
        &splash, [&] { ran = true; }, Qt::QueuedConnection);
    // A call to the progress callback turns the event loop, so the queued lambda has already run
    // when it returns.
    QVERIFY(splash.progress([] { return true; })(1));
    QVERIFY(ran);
  }
};

}  // namespace farrowcast

QTEST_MAIN(farrowcast::LaunchSplashTest)
#include "LaunchSplashTest.moc"
