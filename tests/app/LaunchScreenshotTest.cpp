/*
 * Checks that LaunchScreenshot saves the window to a PNG only once the window has painted. When a
 * banner is given, it also waits for the banner's first outcome, but only for a bounded time.
 * BannerWindow puts a ListBanner over a 420×760 window, and the test decides when its ad source
 * fails or loads. Each test then waits on the finished signal, whose bool argument says whether
 * the file was written, and reads the file back to check it.
 */
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "app/launch/LaunchScreenshot.h"
#include "screens/ListBanner.h"
#include "tests/qtsupport/HandDrivenAdSource.h"
#include "tests/support/TempDir.h"

using farrowcast::LaunchScreenshot;
using farrowcast::ListBanner;
using farrowcast::UserInterfaceIdiom;
using farrowcast::test::HandDrivenAdSource;
using farrowcast::test::TempDir;

namespace {

// A window with the list's banner over it, its ad source driven by the test.
struct BannerWindow {
  // Declared before the banner, so it is destroyed after it: members go in reverse order, and the
  // banner is built on this window.
  QWidget window;
  // Points into the source that the banner owns. It stays valid only while the banner lives, and
  // lets the test fail or load the ad by hand.
  HandDrivenAdSource* source = nullptr;
  std::unique_ptr<ListBanner> banner;

  BannerWindow() {
    window.resize(420, 760);
    auto made = std::make_unique<HandDrivenAdSource>();
    source = made.get();
    const auto place = [](QWidget* view, const QRect& frame) { view->setGeometry(frame); };
    // The Host lambda captures this, so a BannerWindow must stay where it was built.
    banner = std::make_unique<ListBanner>(
        ListBanner::Host{&window, [this] { return window.height(); }, [] { return 0; }, place, place},
        std::move(made), UserInterfaceIdiom::Phone);
  }
};

}  // namespace

// The launch's screenshot: taken once the window has painted and the banner has had its first outcome,
// and taken all the same when the outcome never comes.
class LaunchScreenshotTest final : public QObject {
  Q_OBJECT

 private slots:
  void picture_is_taken_after_the_first_paint_data() {
    QTest::addColumn<QString>("banner");
    QTest::newRow("without_a_banner") << "none";
    QTest::newRow("after_an_outcome_before_the_paint") << "reported";
    QTest::newRow("when_the_outcome_never_comes") << "silent";
  }
  void picture_is_taken_after_the_first_paint() {
    QFETCH(QString, banner);
    TempDir folder;
    const QString file = QString::fromStdString(folder.file("window.png").string());
    BannerWindow window;
    if (banner == "reported") {
      window.source->fail();
    }
    // The first field bounds the wait for the banner's outcome. In the silent row, 300 ms lets the
    // picture come well inside the 5 s wait below. With 60000, the other rows pass only because
    // the outcome has already come or no banner is given.
    const LaunchScreenshot::Timing timing{banner == "silent" ? 300 : 60000, 100};
    LaunchScreenshot screenshot(window.window, file, banner == "none" ? nullptr : window.banner.get(),
                                timing);
    QSignalSpy finished(&screenshot, &LaunchScreenshot::finished);
    // No window is shown yet, so even the 300 ms silent bound has passed without a picture.
    QTest::qWait(200);
    QCOMPARE(finished.size(), 0);  // nothing before the window shows
    window.window.show();
    QVERIFY(finished.wait(5000));
    // The signal's first argument is true here because the file was written.
    QCOMPARE(finished.front().front().toBool(), true);
    QCOMPARE(QImage(file).size(), QSize(420, 760));
  }

  void picture_waits_for_the_banner_first_outcome() {
    TempDir folder;
    const QString file = QString::fromStdString(folder.file("window.png").string());
    BannerWindow window;
    LaunchScreenshot screenshot(window.window, file, window.banner.get(), {60000, 100});
    QSignalSpy finished(&screenshot, &LaunchScreenshot::finished);
    window.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.window));
    QTest::qWait(500);
    QCOMPARE(finished.size(), 0);
    // The first outcome the banner has had; the picture follows it.
    window.source->load();
    QVERIFY(finished.wait(5000));
    QVERIFY(!QImage(file).isNull());
  }

  // A window whose content covers it wholly with opaque widgets gets no paint of its own: what the user
  // first sees is its content painted.
  void picture_is_taken_when_only_the_content_paints() {
    TempDir folder;
    const QString file = QString::fromStdString(folder.file("window.png").string());
    QWidget window;
    window.resize(300, 200);
    auto* content = new QWidget(&window);
    content->setGeometry(window.rect());
    content->setAutoFillBackground(true);
    content->setAttribute(Qt::WA_OpaquePaintEvent);
    // Zero timing, so the paint alone decides when the picture is taken.
    LaunchScreenshot screenshot(window, file, nullptr, {0, 0});
    QSignalSpy finished(&screenshot, &LaunchScreenshot::finished);
    window.show();
    QVERIFY(finished.wait(5000));
    QCOMPARE(QImage(file).size(), QSize(300, 200));
  }

  void unwritable_file_is_reported() {
    TempDir folder;
    QWidget window;
    window.resize(100, 100);
    LaunchScreenshot screenshot(
        window, QString::fromStdString((folder.path() / "missing" / "w.png").string()), nullptr, {0, 0});
    QSignalSpy finished(&screenshot, &LaunchScreenshot::finished);
    window.show();
    QVERIFY(finished.wait(5000));
    // The folder "missing" is never made, so saving fails and the signal carries false.
    QCOMPARE(finished.front().front().toBool(), false);
  }
};

QTEST_MAIN(LaunchScreenshotTest)
#include "LaunchScreenshotTest.moc"
