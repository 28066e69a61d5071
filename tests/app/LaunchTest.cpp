/*
 * Starts the app as a child process through AppProcess, pointed at a loopback feed host and a
 * temporary home folder, then checks its exit status, its error output, the files it writes and
 * the libraries it maps. FeedHost answers the single feed route in one of three ways, so a test
 * can make the app's first read finish at once, keep receiving bytes, or stall after the headers.
 * Its asked flag tells whether the app ever requested the feed. Each test declares the host first,
 * then the home, then the process, so the process is destroyed before the folder and the server it
 * uses. The statuses checked are 0 for success, 1 for a failed hand-over, 2 for unusable
 * arguments, and 128 plus the signal number for a process ended by a signal.
 */
#include <QImage>
#include <QTest>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

#include "tests/app/AppProcess.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MappedFiles.h"
#include "tests/support/TempDir.h"

namespace farrowcast {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::AppProcess;

// Default document for Whole mode: an RSS 2.0 channel with three items, each with a title, link,
// description and date. The links point at loopback port 9, which FeedHost does not serve.
constexpr const char* kThreeEpisodes = R"(<?xml version="1.0"?>
<rss version="2.0"><channel><title>Farrowcast</title>
<item><title>First</title><link>http://127.0.0.1:9/1</link><description>One</description>
<pubDate>Mon, 06 Jan 2025 08:00:00 +0000</pubDate></item>
<item><title>Second</title><link>http://127.0.0.1:9/2</link><description>Two</description>
<pubDate>Mon, 13 Jan 2025 08:00:00 +0000</pubDate></item>
<item><title>Third</title><link>http://127.0.0.1:9/3</link><description>Three</description>
<pubDate>Mon, 20 Jan 2025 08:00:00 +0000</pubDate></item>
</channel></rss>
)";

// A feed host on loopback. Whole: the feed (three episodes unless given) at once. Trickling: an endless feed,
// one item every 50 ms. Silent: headers, then nothing at all.
class FeedHost final {
 public:
  enum class Mode { Whole, Trickling, Silent };

  // The route is registered before start(), so the first request already finds it. The document is
  // moved into the handler, so it lives as long as the server keeps the handler.
  explicit FeedHost(Mode mode, std::string document = kThreeEpisodes) {
    server_.server().Get("/feed.xml", [this, mode, document = std::move(document)](
                                          const httplib::Request&, httplib::Response& response) {
      // Set first, in every mode, so a test can see that the request arrived even when the
      // response never completes. It is atomic because the handler runs on the server's thread
      // while the test thread reads it.
      asked_ = true;
      if (mode == Mode::Whole) {
        response.set_content(document, "application/rss+xml");
        return;
      }
      // httplib calls this provider again and again with the number of bytes already sent.
      // Returning true keeps the response open for another call, and returning false ends it.
      response.set_chunked_content_provider(
          "application/rss+xml", [this, mode](std::size_t offset, httplib::DataSink& sink) {
            // Only Trickling sends the opening tags at once, so the app is already receiving body
            // bytes. Silent falls through and writes nothing on the first call either.
            if (offset == 0 && mode == Mode::Trickling) {
              const std::string head = "<?xml version=\"1.0\"?><rss><channel>";
              return sink.write(head.data(), head.size());
            }
            // Paces the trickle at one item per 50 ms. In Silent mode it turns the provider into a
            // loop that wakes every 50 ms and sends nothing.
            std::this_thread::sleep_for(50ms);
            // Ends the otherwise endless response once the host is being destroyed or the client
            // has gone away.
            if (stopping_ || !sink.is_writable()) {
              return false;
            }
            if (mode == Mode::Silent) {
              // Keeps the connection open with only the headers sent.
              return true;
            }
            // Each later call adds one item and no closing tags are ever sent, so the document
            // never becomes complete.
            const std::string item = "<item><title>More</title><pubDate>x</pubDate></item>\n";
            return sink.write(item.data(), item.size());
          });
    });
    server_.start();
  }
  // stopping_ is set before the server stops, so a provider waking from its sleep returns false on
  // its next check.
  ~FeedHost() {
    stopping_ = true;
    server_.stop();
  }

  // URL of the feed route on the loopback server, handed to AppProcess as the feed to read.
  QString address() const { return QString::fromStdString(server_.url("/feed.xml")); }
  bool asked() const { return asked_; }

 private:
  test::LoopbackHttpServer server_;
  std::atomic<bool> asked_{false};
  std::atomic<bool> stopping_{false};
};

// Items inside items, as deep as a hostile feed makes them, each with a title and a date.
std::string nestedItems(int depth) {
  // Writes depth opening items before any closing tag. For example, depth 2 gives item, item, then
  // two closing tags, so each level sits inside the one before.
  std::string document = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Deep</title>\n";
  for (int i = 0; i < depth; ++i) {
    document += "<item><title>Level " + std::to_string(i) +
                "</title><pubDate>Mon, 06 Jan 2025 08:00:00 +0000</pubDate>\n";
  }
  for (int i = 0; i < depth; ++i) {
    document += "</item>";
  }
  return document + "\n</channel></rss>\n";
}

}  // namespace

class LaunchTest : public QObject {
  Q_OBJECT

 private slots:
  void screenshot_is_written_once_the_list_shows_then_the_app_quits_data() {
    QTest::addColumn<QString>("idiom");
    QTest::addColumn<QSize>("size");
    // An empty idiom means no --idiom argument at all, so this row checks the app's default size
    // of 420×760.
    QTest::newRow("phone_by_default") << QString() << QSize(420, 760);
    QTest::newRow("pad_when_asked") << "pad" << QSize(820, 1000);
  }
  void screenshot_is_written_once_the_list_shows_then_the_app_quits() {
    QFETCH(QString, idiom);
    QFETCH(QSize, size);
    FeedHost host(FeedHost::Mode::Whole);
    test::TempDir home;
    const QString file = QString::fromStdString((home.path() / "list.png").string());
    AppProcess app(host.address(), home.path());
    QStringList arguments{"--screenshot", file};
    // The option is added only when a row asks for it, so the default case passes just the
    // screenshot arguments.
    if (!idiom.isEmpty()) {
      arguments << "--idiom" << idiom;
    }
    app.start(arguments);
    // Status 0 with no signal sent means the app wrote the picture and quit on its own.
    QCOMPARE(app.finish(), 0);
    const QImage image(file);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), size);
  }

  // Whatever the feed and the ad source, the picture is taken a bounded time after the window shows.
  void screenshot_ends_whatever_the_feed_and_the_ads_data() {
    QTest::addColumn<bool>("nested");
    QTest::addColumn<QStringList>("ads");
    QTest::newRow("nested_items_without_ads") << true << QStringList{"--ads", "none"};
    QTest::newRow("nested_items_with_house_ads") << true << QStringList{};
    QTest::newRow("three_items_without_ads") << false << QStringList{"--ads", "none"};
  }
  void screenshot_ends_whatever_the_feed_and_the_ads() {
    QFETCH(bool, nested);
    QFETCH(QStringList, ads);
    // 24000 levels of nesting in the nested rows. The other row uses the plain three-item feed.
    FeedHost host(FeedHost::Mode::Whole, nested ? nestedItems(24000) : kThreeEpisodes);
    test::TempDir home;
    const QString file = QString::fromStdString((home.path() / "list.png").string());
    AppProcess app(host.address(), home.path());
    app.start(QStringList{"--screenshot", file} + ads);
    QVERIFY(app.waitForWindow());
    // The 30000 ms bound counts from the moment the window is shown, because waitForWindow has
    // already returned.
    QCOMPARE(app.finish(30000), 0);
    const QImage image(file);
    QVERIFY(!image.isNull());
    // No row passes an idiom, so every row expects the default size.
    QCOMPARE(image.size(), QSize(420, 760));
  }

  void unusable_arguments_end_with_a_message_data() {
    QTest::addColumn<QStringList>("arguments");
    // Each row is unusable in a different way: a bad option value, an option missing its file, an
    // unknown option, and a stray positional argument.
    QTest::newRow("unknown_idiom") << QStringList{"--idiom", "tablet"};
    QTest::newRow("screenshot_without_file") << QStringList{"--screenshot"};
    QTest::newRow("unknown_option") << QStringList{"--colour", "red"};
    QTest::newRow("stray_argument") << QStringList{"episodes.xml"};
  }
  void unusable_arguments_end_with_a_message() {
    QFETCH(QStringList, arguments);
    FeedHost host(FeedHost::Mode::Whole);
    test::TempDir home;
    AppProcess app(host.address(), home.path());
    app.start(arguments);
    QCOMPARE(app.finish(), 2);
    QVERIFY(app.errors().contains("farrowcast: "));
    // The request was never made, so the arguments are rejected before the app reads the feed.
    QVERIFY(!host.asked());
  }

  void signal_during_the_first_read_ends_the_process_at_once_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("silent");
    QTest::newRow("sigterm_while_bytes_arrive") << int(SIGTERM) << false;
    QTest::newRow("sigint_while_bytes_arrive") << int(SIGINT) << false;
    QTest::newRow("sigterm_while_the_server_is_silent") << int(SIGTERM) << true;
  }
  void signal_during_the_first_read_ends_the_process_at_once() {
    QFETCH(int, signalNumber);
    QFETCH(bool, silent);
    FeedHost host(silent ? FeedHost::Mode::Silent : FeedHost::Mode::Trickling);
    test::TempDir home;
    AppProcess app(host.address(), home.path());
    app.start({});
    // Waits up to 60 s for the request, so the signal lands during the app's first read.
    QVERIFY(QTest::qWaitFor([&] { return host.asked(); }, 60000));
    // In Trickling mode, 300 ms more lets about six items arrive at 50 ms each, so bytes are still
    // flowing when the signal comes.
    QTest::qWait(300);
    // A process ended by the signal reports 128 plus its number. On Linux that is 143 for SIGTERM
    // (15) and 130 for SIGINT (2).
    app.signal(signalNumber);
    // Far below the read's own stall time-out (30 s) and total time-out (120 s).
    QCOMPARE(app.finish(10000), 128 + signalNumber);
  }

  // The face shipped for the list is registered at start: the font log lists it under the show's font
  // file name.
  void list_face_is_registered_at_start() {
    FeedHost host(FeedHost::Mode::Whole);
    test::TempDir home;
    AppProcess app(host.address(), home.path());
    app.start({"--screenshot", QString::fromStdString((home.path() / "list.png").string())});
    QCOMPARE(app.finish(), 0);
    const QByteArray log = app.errors();
    // Both checks search the app's error output, which QVERIFY2 prints in full if a check fails.
    QVERIFY2(log.contains("tt0106m0.TTF: (Roboto Condensed Bold)\n"), log.constData());
    QVERIFY2(log.contains("] (Roboto Condensed Bold)\n"), log.constData());  // its family's line
  }

  void signal_after_the_window_shows_quits_cleanly_and_keeps_the_geometry_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("sigterm") << int(SIGTERM);
    QTest::newRow("sigint") << int(SIGINT);
  }
  void signal_after_the_window_shows_quits_cleanly_and_keeps_the_geometry() {
    QFETCH(int, signalNumber);
    FeedHost host(FeedHost::Mode::Whole);
    test::TempDir home;
    AppProcess app(host.address(), home.path());
    app.start({});
    QVERIFY(app.waitForWindow());
    app.signal(signalNumber);
    // Here status 0 after a signal means the app quit normally, unlike the 128-plus status
    // expected during the first read.
    QCOMPARE(app.finish(), 0);
    // The window geometry is kept under the temporary home's config folder.
    QVERIFY(fs::exists(home.path() / "config" / "Farrowcast" / "window.conf"));
  }

  // The multimedia libraries are the sound player plugin's, loaded with the first sound: the first paint
  // does without them.
  void multimedia_is_not_mapped_once_the_window_shows() {
    FeedHost host(FeedHost::Mode::Whole);
    test::TempDir home;
    AppProcess app(host.address(), home.path());
    app.start({});
    QVERIFY(app.waitForWindow());
    // This positive check shows that mapsFileNamed sees the process's mapped libraries at all, so
    // the two negative checks that follow mean something.
    QVERIFY(test::mapsFileNamed("libQt6Widgets", app.pid()));
    QVERIFY(!test::mapsFileNamed("libQt6Multimedia", app.pid()));
    QVERIFY(!test::mapsFileNamed("libfarrowcast_sounds", app.pid()));
  }

  // A second start hands over to the running instance and ends successfully; the first runs on.
  void second_start_hands_over_and_ends_with_success() {
    FeedHost host(FeedHost::Mode::Whole);
    test::TempDir home;
    // Both processes share one home, which is how the second start finds the first.
    AppProcess first(host.address(), home.path());
    first.start({});
    QVERIFY(first.waitForWindow());
    AppProcess second(host.address(), home.path());
    second.start({});
    const int status = second.finish();
    QVERIFY2(status == 0, second.errors().constData());
    // A timeout of 500 ms that returns -1 means the first process had not ended.
    QCOMPARE(first.finish(500), -1);  // still running
  }

  // A second start beside an instance that takes no events (stopped here) could not hand over: it must not
  // run beside it, and its status must not say it handed over.
  void second_start_beside_an_unanswering_instance_ends_with_failure() {
    FeedHost host(FeedHost::Mode::Whole);
    test::TempDir home;
    AppProcess first(host.address(), home.path());
    first.start({});
    QVERIFY(first.waitForWindow());
    // SIGSTOP freezes the first process, so it cannot take the second one's events.
    first.signal(SIGSTOP);
    AppProcess second(host.address(), home.path());
    second.start({});
    const int status = second.finish();
    // Resumed only after the second process has ended, so the first is not left stopped.
    first.signal(SIGCONT);
    const QByteArray log = second.errors();
    QVERIFY2(log.contains("Another Farrowcast runs but does not answer"), log.constData());
    // Status 1 keeps this case apart from the 0 of a successful hand-over.
    QCOMPARE(status, 1);
  }
};

}  // namespace farrowcast

// The test process itself needs no GUI; the app runs in its own child process.
QTEST_GUILESS_MAIN(farrowcast::LaunchTest)
#include "LaunchTest.moc"
