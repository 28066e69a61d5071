// The web engine comes into the process with the first web screen, through the web screens' library the
// app loads then; this suite links no part of the engine itself, as the app does not.

#include <QFile>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "app/launch/Storyboard.h"
#include "app/launch/WebScreenLibrary.h"
#include "screens/EpisodeCustomCell.h"
#include "screens/MainTableViewController.h"
#include "screens/SegueHandOverReceiver.h"
#include "tests/qtsupport/OpenAlerts.h"
#include "tests/qtsupport/ScreenFixture.h"
#include "tests/qtsupport/StoryboardScreens.h"
#include "tests/support/TempDir.h"
#include "ui/MainWindow.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"

using namespace farrowcast;
using farrowcast::test::FeedItem;
using farrowcast::test::openAlerts;
using farrowcast::test::rootScreenOf;
using farrowcast::test::ScreenFixture;
using farrowcast::test::TempDir;

namespace {

// As the app's launch does: the engine, loaded later, needs the shared contexts from the start.
void shareContexts() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
Q_CONSTRUCTOR_FUNCTION(shareContexts)

// The web engine's own libraries mapped into this process now.
QStringList webEngineMapped() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) {
    return {QStringLiteral("(no /proc/self/maps)")};
  }
  QStringList found;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const QString path = QString::fromUtf8(line.mid(line.indexOf('/')));
    if (path.contains(QLatin1String("libQt6WebEngine")) && !found.contains(path)) {
      found.append(path);
    }
  }
  return found;
}

NavigationController* stackOf(MainWindow& window, int tab) {
  return qobject_cast<NavigationController*>(window.tabBarController()->widget(tab));
}

}  // namespace

class WebScreenLibraryTest final : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { farrowcast::test::deleteOpenAlerts(); }

  // Before the case that loads the library: the engine stays once loaded.
  void unloadable_library_is_logged_once_and_alerted_instead_of_opening_data() {
    QTest::addColumn<QByteArray>("content");  // of the library's file; null: no file at all
    QTest::addColumn<QString>("reason");      // what the log line says after the file's name
    QTest::newRow("missing") << QByteArray() << QString("not found in ");
    QTest::newRow("damaged") << QByteArray("not a library at all") << QString();
  }
  void unloadable_library_is_logged_once_and_alerted_instead_of_opening() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    ScreenFixture fixture;
    fixture.serveFeed({FeedItem{"One", "http://127.0.0.1:9/1", "<![CDATA[<b>first</b>]]>",
                                "Tue, 02 Dec 2014 10:00:00 -0500", "http://127.0.0.1:9/1.mp3"}});
    TempDir folder;
    if (!content.isNull()) {
      std::ofstream(folder.file(WebScreenLibrary::fileName().toStdString()), std::ios::binary)
          << content.toStdString();
    }
    WebScreenLibrary library(fixture.log(), {QString::fromStdString(folder.path().string())});
    std::unique_ptr<MainWindow> window =
        Storyboard::instantiateInitialWindow(fixture.services(), [&library] { return library.factory(); });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    window->tabBarController()->setCurrentIndex(1);
    QCOMPARE(stackOf(*window, 1)->depth(), 0);
    QCOMPARE(openAlerts().size(), 1);
    QCOMPARE(openAlerts().front()->text(), QString("Web pages unavailable"));
    farrowcast::test::deleteOpenAlerts();

    window->tabBarController()->setCurrentIndex(0);
    auto* list = rootScreenOf<MainTableViewController>(*window->tabBarController(), 0);
    auto* cell = qobject_cast<EpisodeCustomCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
    QVERIFY(cell != nullptr);
    QTest::mouseClick(cell->playButton(), Qt::LeftButton);
    QCOMPARE(stackOf(*window, 0)->depth(), 1);
    QCOMPARE(openAlerts().size(), 1);

    const auto lines = fixture.log().linesStartingWith("Could not load the web screens");
    QCOMPARE(lines.size(), std::size_t{1});
    const std::string expected =
        "Could not load the web screens (farrowcast-web.so): " + reason.toStdString();
    QVERIFY2(lines.front().rfind(expected, 0) == 0, lines.front().c_str());
    QVERIFY2(lines.front().find(folder.path().string()) != std::string::npos, lines.front().c_str());
    QCOMPARE(webEngineMapped(), QStringList());
  }

  // One case, in this order: once loaded, the engine stays for the life of the process.
  void web_engine_is_mapped_only_once_a_web_screen_is_asked_for() {
    ScreenFixture fixture;
    fixture.serveFeed({FeedItem{"One", "http://127.0.0.1:9/1", "<![CDATA[<b>first</b>]]>",
                                "Tue, 02 Dec 2014 10:00:00 -0500", "http://127.0.0.1:9/1.mp3"}});
    WebScreenLibrary library(fixture.log(), {QStringLiteral(FARROWCAST_WEB_LIBRARY_DIR)});
    std::unique_ptr<MainWindow> window =
        Storyboard::instantiateInitialWindow(fixture.services(), [&library] { return library.factory(); });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto* list = rootScreenOf<MainTableViewController>(*window->tabBarController(), 0);
    QVERIFY(list != nullptr && list->isViewLoaded());
    QCOMPARE(list->tableView()->numberOfRowsInSection(0), 1);
    QCOMPARE(webEngineMapped(), QStringList());
    QVERIFY(!library.isLoaded());

    window->tabBarController()->setCurrentIndex(1);
    QVERIFY(library.isLoaded());
    ScreenController* site = stackOf(*window, 1)->rootViewController();
    QVERIFY(site != nullptr);
    QCOMPARE(site->metaObject()->className(), "farrowcast::WebViewController");
    QVERIFY(site->isViewLoaded());
    QCOMPARE(stackOf(*window, 1)->navigationBar()->titleLabel()->text(), QString("Web site"));
    QVERIFY(!webEngineMapped().isEmpty());

    // The screens the library makes are the app's screens: the list hands them what they show.
    window->tabBarController()->setCurrentIndex(0);
    auto* cell = qobject_cast<EpisodeCustomCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
    QVERIFY(cell != nullptr);
    QTest::mouseClick(cell->playButton(), Qt::LeftButton);
    ScreenController* player = stackOf(*window, 0)->topViewController();
    QVERIFY(player != list);
    QCOMPARE(player->metaObject()->className(), "farrowcast::EpisodeViewController");
    QVERIFY(qobject_cast<SegueHandOverReceiver*>(player) != nullptr);
    QCOMPARE(stackOf(*window, 0)->navigationBar()->titleLabel()->text(), QString("Episode"));
    QTRY_COMPARE_WITH_TIMEOUT(player->findChild<QWidget*>(QStringLiteral("webView"))->property("url").toUrl(),
                              QUrl("http://127.0.0.1:9/1.mp3"), 10000);
    QVERIFY(openAlerts().isEmpty());
  }
};

QTEST_MAIN(WebScreenLibraryTest)
#include "WebScreenLibraryTest.moc"
