/*
 * Checks that web content in the episode page screen and the description screen cannot get an
 * address opened on its own. A user's press or Enter opens at most one address, and only through
 * the app's open service. Description refreshes do not navigate, and page console text reaches the
 * log escaped and cut without being written raw to stderr. Every row goes through show(), which
 * serves the HTML from PageHost or sets it as a description, then waits for the load and for the
 * window to be exposed. EngineDoor catches whatever the engine would hand straight to
 * QDesktopServices, and the tests expect it to stay empty. init builds the fixture, host and door
 * fresh for each row, and cleanup tears them down with the screen first.
 */
#include <fcntl.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "screens/DescriptionViewController.h"
#include "screens/EpisodeViewController.h"
#include "tests/qtsupport/ScreenFixture.h"
#include "tests/support/PageHost.h"
#include "tests/support/TempDir.h"
#include "ui/WebView.h"

using namespace farrowcast;
using farrowcast::test::PageHost;
using farrowcast::test::ScreenFixture;
using farrowcast::test::TempDir;

namespace {

// The schemes EngineDoor registers handlers for and the fixture's open service is told it can
// open; ssh, smb and the custom scheme are the ones the press rows expect to stay shut.
const QStringList kSchemes = {"http", "https", "mailto", "ssh", "smb", "podcast-helper"};

// What the web engine would hand to the desktop by itself, past the app's open service: the engine opens
// such addresses with QDesktopServices, which asks the handlers registered here first.
class EngineDoor final : public QObject {
  Q_OBJECT

 public:
  // setUrlHandler finds the receiver's method by the name "open", so that method has to stay a
  // slot for the handler to be called.
  EngineDoor() {
    for (const QString& scheme : kSchemes) {
      QDesktopServices::setUrlHandler(scheme, this, "open");
    }
  }
  // Handlers are unset here because a new door is made for every row in init, and a later row must
  // not reach a destroyed object.
  ~EngineDoor() override {
    for (const QString& scheme : kSchemes) {
      QDesktopServices::unsetUrlHandler(scheme);
    }
  }
  // Each address handed to the door, in arrival order; every test here expects it to stay empty.
  QList<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened.append(url); }
};

// Everything written to stderr (the file descriptor, so the engine's own writes too) while it lives.
class StderrCapture final {
 public:
  // Flushing first sends text already buffered in the C stream to the real stderr, not into the
  // capture file.
  StderrCapture() {
    std::fflush(stderr);
    // The original descriptor is kept so the destructor can put it back on descriptor 2; the
    // opened file can be closed once dup2 has copied it onto descriptor 2.
    saved_ = ::dup(STDERR_FILENO);
    const int file = ::open(folder_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
  }
  // Flushes before restoring so writes made during the capture still land in the file.
  ~StderrCapture() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  // Can be read while the capture is still active; the flush makes stdio's pending output visible
  // in the file first.
  std::string text() const {
    std::fflush(stderr);
    std::ifstream in(folder_.file("stderr"), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

 private:
  // Holds the capture file; as a member it is destroyed after the destructor body has already
  // restored descriptor 2.
  TempDir folder_;
  int saved_ = -1;
};

// Whether the view finished its first load, whatever the page went on to do.
bool waitLoaded(WebView& view) {
  // The spy only counts emissions after it is made, and its ok argument is never checked, so a
  // failed load also returns true within 20 seconds.
  QSignalSpy finished(&view, &QWebEngineView::loadFinished);
  return finished.wait(20000);
}

// toPlainText answers through a callback, so the event loop is spun until it sets done; after 10
// seconds without an answer the result is an empty string.
QString pageText(WebView& view) {
  QString text;
  bool done = false;
  view.page()->toPlainText([&](const QString& plain) {
    text = plain;
    done = true;
  });
  (void)QTest::qWaitFor([&] { return done; }, 10000);
  return text.trimmed();
}

// The colour of wholePage's element: once the view shows it, the engine has laid the page out and takes
// presses on it (before its first frame it drops them).
const QColor kPressColour(0, 160, 0);

// An element over the whole page, so that a press anywhere lands on it.
QString wholePage(const QString& tag, const QString& attributes) {
  // For example, wholePage("a", "href=\"m\"") gives an anchor with id x, that href, a fixed box
  // covering the viewport and background #00a000, which is kPressColour.name() for (0, 160, 0).
  return "<" + tag + " id=\"x\" " + attributes +
         " style=\"position:fixed;left:0;top:0;right:0;bottom:0;display:block;background:" +
         kPressColour.name() + "\">press</" + tag + ">";
}

// One real press and release of the left button in the middle of the view, where the engine takes input,
// once the page is on screen.
void clickMiddle(WebView& view) {
  // QVERIFY returns from this void function on failure, so no click is sent when the view has no
  // focus proxy.
  QWidget* input = view.focusProxy();
  QVERIFY(input != nullptr);
  const QPoint middle = input->rect().center();
  // The middle pixel only takes the press colour once a frame has been painted, because
  // wholePage's element covers the whole viewport; if it never appears within 10 seconds the test
  // fails before clicking.
  QVERIFY(
      QTest::qWaitFor([&] { return QColor(view.grab().toImage().pixel(middle)) == kPressColour; }, 10000));
  // A single press and release with no modifiers, at the same point that was checked for colour.
  QTest::mouseClick(input, Qt::LeftButton, {}, middle);
}

}  // namespace

// All members are unique_ptrs so init and cleanup can rebuild them for each data row.
class WebPageDoorsTest final : public QObject {
  Q_OBJECT

  std::unique_ptr<ScreenFixture> fixture_;
  // Serves the page screen's HTML and the link targets, and records every request target it
  // receives.
  std::unique_ptr<PageHost> host_;
  std::unique_ptr<EngineDoor> engineDoor_;
  // Keeps the shown controller alive until cleanup; assigning a new one in show destroys the
  // previous screen.
  std::unique_ptr<ScreenController> screen_;

  // Shows html in the page screen (served by the show host) or as the description, and waits for it.
  WebView* show(const QString& where, const QString& html) {
    // Both branches size the screen to 400 by 600 and show it before taking its view, and
    // ownership moves into screen_ so the screen outlives this call.
    WebView* view = nullptr;
    if (where == "page") {
      host_->setPage("/page.html", html.toStdString());
      auto page = std::make_unique<EpisodeViewController>(fixture_->services());
      page->setUrl(QString::fromStdString(host_->url("/page.html")));
      page->resize(400, 600);
      page->show();
      view = page->webView();
      screen_ = std::move(page);
    } else {
      auto description = std::make_unique<DescriptionViewController>(fixture_->services());
      description->setDescription(html);
      description->resize(400, 600);
      description->show();
      view = description->webView();
      screen_ = std::move(description);
    }
    // Yields null when there is no view, when no load finishes within 20 seconds or when the
    // window is never exposed; every caller verifies the result is not null.
    if (view == nullptr || !waitLoaded(*view) || !QTest::qWaitForWindowExposed(screen_.get())) {
      return nullptr;
    }
    return view;
  }

 private slots:
  // The fixture comes first, because the screens built later take their services from it.
  void init() {
    fixture_ = std::make_unique<ScreenFixture>();
    // The stand-in desktop could open every scheme: whatever stays shut is the app's own rule.
    fixture_->openService().setOpenableSchemes(QSet<QString>(kSchemes.begin(), kSchemes.end()));
    host_ = std::make_unique<PageHost>();
    engineDoor_ = std::make_unique<EngineDoor>();
  }
  // Tears down in reverse order of building: the screen and its view go before the engine handlers
  // are unset and the host stops serving, and the fixture goes last.
  void cleanup() {
    screen_.reset();
    engineDoor_.reset();
    host_.reset();
    fixture_.reset();
  }

  // Every row is a way a page could try to open something with no user input: a burst of thirty
  // window.open calls, a timer, a script clicking links, location changes, frames with non-web
  // schemes, and meta refreshes in descriptions.
  void pages_open_nothing_by_themselves_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("html");
    QTest::newRow("window_open_thirty_times")
        << "page"
        << "<script>for (let i = 0; i < 30; ++i) window.open('http://127.0.0.1:9/popup' + i);</script>";
    QTest::newRow("window_open_on_a_timer")
        << "page"
        << "<script>setTimeout(() => window.open('https://127.0.0.1:9/later'), 200);</script>";
    QTest::newRow("script_clicks_a_new_window_link")
        << "page"
        << "<a id=\"a\" target=\"_blank\" href=\"http://127.0.0.1:9/x\">x</a>"
           "<script>document.getElementById('a').click();</script>";
    QTest::newRow("script_clicks_a_mail_link") << "page"
                                               << "<a id=\"a\" href=\"mailto:show@farrowcast.invalid\">x</a>"
                                                  "<script>document.getElementById('a').click();</script>";
    QTest::newRow("script_moves_to_a_mail_address")
        << "page"
        << "<script>location.href = 'mailto:show@farrowcast.invalid';</script>";
    QTest::newRow("script_moves_to_ssh") << "page"
                                         << "<script>location.href = 'ssh://evil@127.0.0.1/';</script>";
    QTest::newRow("frame_with_a_custom_scheme") << "page"
                                                << "<iframe src=\"podcast-helper://run\"></iframe>";
    QTest::newRow("description_refresh_to_ssh")
        << "description"
        << "<meta http-equiv=\"refresh\" content=\"0;url=ssh://127.0.0.1/\"><p>text</p>";
    QTest::newRow("description_refresh_to_mail")
        << "description"
        << "<meta http-equiv=\"refresh\" content=\"0;url=mailto:x@farrowcast.invalid\">";
    QTest::newRow("description_frame_with_smb") << "description"
                                                << "<iframe src=\"smb://127.0.0.1/share\"></iframe>";
  }
  // The one-second wait lets the 200 ms timer and any refreshes fire before both the service and
  // the engine door are checked for being empty.
  void pages_open_nothing_by_themselves() {
    QFETCH(QString, where);
    QFETCH(QString, html);
    WebView* view = show(where, html);
    QVERIFY(view != nullptr);
    QTest::qWait(1000);
    QCOMPARE(fixture_->openService().opened(), QList<QUrl>());
    QCOMPARE(engineDoor_->opened, QList<QUrl>());
  }

  // For each screen, a whole-page link per scheme with the list the service should receive; ssh,
  // smb and the custom scheme expect nothing, even inside a new window.
  void a_press_opens_at_most_once_through_the_service_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("opened");
    const QString mail = "mailto:show@farrowcast.invalid";
    for (const QString where : {"page", "description"}) {
      QTest::addRow("%s_mail_link", qPrintable(where))
          << where << wholePage("a", "href=\"" + mail + "\"") << QStringList{mail};
      QTest::addRow("%s_new_window_link", qPrintable(where))
          << where << wholePage("a", "target=\"_blank\" href=\"http://127.0.0.1:9/x\"")
          << QStringList{"http://127.0.0.1:9/x"};
      QTest::addRow("%s_ssh_link", qPrintable(where))
          << where << wholePage("a", "href=\"ssh://evil@127.0.0.1/\"") << QStringList{};
      QTest::addRow("%s_smb_link", qPrintable(where))
          << where << wholePage("a", "href=\"smb://127.0.0.1/share\"") << QStringList{};
      QTest::addRow("%s_custom_scheme_link", qPrintable(where))
          << where << wholePage("a", "href=\"podcast-helper://run?x=1\"") << QStringList{};
      QTest::addRow("%s_ssh_link_in_a_new_window", qPrintable(where))
          << where << wholePage("a", "target=\"_blank\" href=\"ssh://evil@127.0.0.1/\"") << QStringList{};
    }
    // Thirty window.open calls from one press expect only the first, popup0, to be handed over.
    QTest::newRow("page_press_asking_for_thirty_windows")
        << "page"
        << wholePage("div",
                     "onclick=\"for (let i = 0; i < 30; ++i) window.open('http://127.0.0.1:9/popup' + i);\"")
        << QStringList{"http://127.0.0.1:9/popup0"};
    // A press that starts a 100 ms interval of mail navigations expects exactly one open within
    // the waiting time.
    QTest::newRow("page_press_then_a_script_mail_every_100ms")
        << "page"
        << wholePage("div",
                     "onclick=\"setInterval(() => location.href = 'mailto:show@farrowcast.invalid', 100);\"")
        << QStringList{mail};
  }
  // When something is expected, this waits up to 10 seconds for the first open, then a further
  // second so any extra opens would show up before the ordered string comparison.
  void a_press_opens_at_most_once_through_the_service() {
    QFETCH(QString, where);
    QFETCH(QString, html);
    QFETCH(QStringList, opened);
    WebView* view = show(where, html);
    QVERIFY(view != nullptr);
    clickMiddle(*view);
    if (!opened.isEmpty()) {
      (void)QTest::qWaitFor([&] { return !fixture_->openService().opened().isEmpty(); }, 10000);
    }
    QTest::qWait(1000);
    QStringList handed;
    for (const QUrl& url : fixture_->openService().opened()) {
      handed << url.toString();
    }
    QCOMPARE(handed, opened);
    QCOMPARE(engineDoor_->opened, QList<QUrl>());
  }

  // Keyboard path: once the page is painted, Tab moves focus onto the page's only link and Return
  // follows it, which must give exactly one open of the mail address.
  void enter_on_a_focused_mail_link_opens_it_once() {
    const QString mail = "mailto:show@farrowcast.invalid";
    WebView* view = show("description", wholePage("a", "href=\"" + mail + "\""));
    QVERIFY(view != nullptr);
    QWidget* input = view->focusProxy();
    QVERIFY(input != nullptr);
    QVERIFY(QTest::qWaitFor(
        [&] { return QColor(view->grab().toImage().pixel(input->rect().center())) == kPressColour; }, 10000));
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Tab);
    QTest::keyClick(input, Qt::Key_Return);
    (void)QTest::qWaitFor([&] { return !fixture_->openService().opened().isEmpty(); }, 10000);
    QTest::qWait(1000);
    QCOMPARE(fixture_->openService().opened(), QList<QUrl>{QUrl(mail)});
  }

  // The four refresh forms are an immediate refresh, one after 0.3 seconds with a quoted address,
  // a meta tag inside the body, and a refresh with no address. AWAY is replaced by the host's
  // address in the test.
  void description_stays_until_the_user_follows_a_link_data() {
    QTest::addColumn<QString>("description");
    QTest::newRow("refresh_at_once") << "<meta http-equiv=\"refresh\" content=\"0;url=AWAY\"><p>stay</p>";
    QTest::newRow("refresh_after_a_moment")
        << "<meta http-equiv=\"refresh\" content=\"0.3; url='AWAY'\"><p>stay</p>";
    QTest::newRow("refresh_in_the_body") << "<p>stay</p><meta http-equiv=\"refresh\" content=\"0;URL=AWAY\">";
    QTest::newRow("refresh_of_itself") << "<meta http-equiv=\"refresh\" content=\"0\"><p>stay</p>";
  }
  // After the first load, the test waits a second and checks four things. The host saw no request
  // and the view is still on the app's own scheme. The text is still "stay", and at most one
  // further load started.
  void description_stays_until_the_user_follows_a_link() {
    QFETCH(QString, description);
    host_->setPage("/away.html", "<p>away</p>");
    WebView* view =
        show("description", description.replace("AWAY", QString::fromStdString(host_->url("/away.html"))));
    QVERIFY(view != nullptr);
    QSignalSpy loads(view, &QWebEngineView::loadStarted);
    QTest::qWait(1000);
    QCOMPARE(host_->targets(), std::vector<std::string>());
    QCOMPARE(view->url().scheme(), QString("farrowcast-page"));
    QCOMPARE(pageText(*view), QString("stay"));
    QVERIFY2(loads.count() <= 1, qPrintable(QString::number(loads.count())));
  }

  // Scripts in the description do not run, but the page reached by following its link does run
  // them. The link loads in the view itself, not through the open service.
  void a_followed_link_leads_to_a_page_with_scripts() {
    host_->setPage(
        "/next.html",
        "<p id=\"p\">before</p><script>document.getElementById('p').textContent = 'scripts ran';</script>");
    const QString link = QString::fromStdString(host_->url("/next.html"));
    WebView* view = show("description",
                         "<p id=\"p\">before</p><script>document.getElementById('p').textContent = "
                         "'ran';</script>" +
                             wholePage("a", "href=\"" + link + "\""));
    QVERIFY(view != nullptr);
    // startsWith is used because the whole-page anchor adds its own "press" text after "before".
    QVERIFY(pageText(*view).startsWith("before"));
    clickMiddle(*view);
    QVERIFY(QTest::qWaitFor([&] { return pageText(*view) == "scripts ran"; }, 20000));
    // The first request the host saw must be the followed link.
    QCOMPARE(host_->targets().front(), std::string("/next.html"));
    QCOMPARE(fixture_->openService().opened(), QList<QUrl>());
  }

  // The rows cover a message holding line ends and an escape byte, a line separator with a
  // carriage return, and a 100000-character message. The expected text spells the control
  // characters out as backslash sequences, and for the long one only 200 of the y characters are
  // checked.
  void page_console_lines_reach_the_log_escaped_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("forged_line_and_colours")
        << "console.error('forged\\n2026-12-17 09:00:00.000 farrowcast[1] Pressed play\\n\\x1b[31mred');"
        << "forged\\n2026-12-17 09:00:00.000 farrowcast[1] Pressed play\\n\\x1B[31mred";
    QTest::newRow("line_separator_and_carriage_return") << "console.log('one\\u2028two\\rthree');"
                                                        << "one\\u2028two\\rthree";
    QTest::newRow("long_message_is_cut") << "console.warn('y'.repeat(100000));" << QString(200, 'y');
  }
  // Stderr is captured only while the page loads and until the log shows a console line, or for 5
  // seconds, and it is read before the capture ends. The checks after that expect exactly one log
  // line with the escaped text, no raw line end or escape byte, and under 2048 bytes. Stderr must
  // hold neither an escape byte nor the message text.
  void page_console_lines_reach_the_log_escaped() {
    QFETCH(QString, script);
    QFETCH(QString, escaped);
    std::string written;
    {
      StderrCapture capture;
      WebView* view = show("page", "<p>page</p><script>" + script + "</script>");
      QVERIFY(view != nullptr);
      (void)QTest::qWaitFor([&] { return !fixture_->log().linesStartingWith("Page console: ").empty(); },
                            5000);
      written = capture.text();
    }
    const std::vector<std::string> lines = fixture_->log().linesStartingWith("Page console: ");
    QCOMPARE(lines.size(), std::size_t(1));
    const std::string& line = lines.front();
    QVERIFY2(line.find(escaped.toStdString()) != std::string::npos, line.c_str());
    QVERIFY2(line.find_first_of("\n\r\x1b") == std::string::npos, line.c_str());
    QVERIFY2(line.size() < 2048, std::to_string(line.size()).c_str());
    QVERIFY2(written.find('\x1b') == std::string::npos, written.c_str());
    QVERIFY2(written.find("forged") == std::string::npos && written.find("yyyy") == std::string::npos &&
                 written.find("three") == std::string::npos,
             written.c_str());
  }
};

// QTEST_MAIN builds the application and runs the private slots in order; the moc include is needed
// because the Q_OBJECT classes are declared in this file.
QTEST_MAIN(WebPageDoorsTest)
#include "WebPageDoorsTest.moc"
