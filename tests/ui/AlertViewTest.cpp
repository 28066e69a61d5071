/*
 * Checks AlertView against hostile and oversized texts. Title, message and window title must show
 * markup as plain characters, load no resource and open no link. Huge texts must be cut with an
 * ellipsis while the alert and its OK button stay on screen. WatchedFifo catches resource loading
 * through a pipe named in an image source, and UrlRecorder catches link opening for the ssh
 * scheme. The static shownText is tested directly for limits, break opportunities and cuts.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "tests/qtsupport/AlertAnswerer.h"
#include "ui/AlertView.h"

using namespace farrowcast;

namespace {

// A named pipe nobody writes to: whoever opens it for reading blocks until a writer comes. A thread keeps
// trying to open it for writing, which succeeds only while a reader waits; it then lets the reader go
// (so a faulty alert does not hang the suite) and remembers that the pipe was read.
class WatchedFifo final {
 public:
  // Named by process id so that concurrent runs do not share a pipe. Any pipe an earlier process
  // with the same id left behind is removed first.
  WatchedFifo() : path_(QStringLiteral("/tmp/fc%1").arg(::getpid())) {
    ::unlink(path_.toLocal8Bit().constData());
    made_ = ::mkfifo(path_.toLocal8Bit().constData(), 0600) == 0;
    watcher_ = std::thread([this] {
      const QByteArray native = path_.toLocal8Bit();
      while (!stop_) {
        // A non-blocking open for writing fails with ENXIO unless a reader has the pipe open, so
        // it succeeds only while a reader waits. That open releases the reader, which then reads
        // end of file after the close.
        const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          opened_ = true;
          ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~WatchedFifo() {
    stop_ = true;
    watcher_.join();
    ::unlink(path_.toLocal8Bit().constData());
  }
  bool made() const { return made_; }
  bool opened() const { return opened_; }
  const QString& path() const { return path_; }

 private:
  QString path_;
  bool made_ = false;
  std::atomic<bool> stop_ = false;
  // Set on the watcher thread and read on the test thread.
  std::atomic<bool> opened_ = false;
  std::thread watcher_;
};

// Records every address handed to the desktop for a scheme.
class UrlRecorder final : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public slots:
  // Found by name: setUrlHandler is given the method name "open", so renaming this slot stops the
  // recording.
  void open(const QUrl& url) { opened.append(url); }
};

QLabel* messageLabel(const AlertView& alert) {
  // The object name Qt's message box gives its informative-text label; nullptr when there is none,
  // which the tests check.
  return alert.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
}

QLabel* titleLabel(const AlertView& alert) {
  return alert.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
}

QString withoutBreakOpportunities(QString text) {
  // Strips U+200B, the zero-width space the alert inserts into long runs, so the shown text can be
  // compared with the text given.
  return text.remove(QChar(0x200B));
}

}  // namespace

// The alert every screen and every push shows: texts from outside, shown as characters and within the
// screen, however hostile or long they are.
class AlertViewTest final : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    window_ = std::make_unique<QWidget>();
    window_->resize(400, 300);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  void cleanup() {
    // alert_ is a QPointer, null once the alert has deleted itself, and deleting null does
    // nothing.
    delete alert_;
    window_.reset();
  }

  // Pressing the one button closes the alert and deletes it, as the answerer does for tests that go
  // through alerts; each alert shown is answered once, in turn.
  void answerer_presses_the_one_button_of_each_alert_shown() {
    test::AlertAnswerer answerer;
    QPointer<AlertView> first =
        new AlertView(QStringLiteral("First"), QStringLiteral("one"), "OK", window_.get());
    QPointer<AlertView> second =
        new AlertView(QStringLiteral("Second"), QStringLiteral("two"), "OK", window_.get());
    first->show();
    second->show();
    // Both pointers turn null only after OK has been pressed on each alert and the alert deleted.
    QTRY_VERIFY(first == nullptr && second == nullptr);
    QCOMPARE(answerer.answered(), (QStringList{"First", "Second"}));
  }

  void markup_is_shown_as_the_characters_given_data() {
    // Each row is one text, used as both title and message; FIFO is replaced with the watched
    // pipe's path.
    QTest::addColumn<QString>("markup");
    QTest::newRow("bold") << "New <b>episode</b> out";
    QTest::newRow("image_of_a_local_file") << "<img src=/etc/passwd> and <img src=file:///etc/hostname>";
    QTest::newRow("image_of_a_pipe") << "<img src=FIFO>";
    QTest::newRow("link_to_another_scheme") << "<a href=ssh://host/>Listen</a>";
    QTest::newRow("rich_text_marker") << "<qt>plain<br>next</qt>";
    QTest::newRow("entities") << "Tom &amp; Jerry &lt;3 &#x41;";
    QTest::newRow("style_sheet") << "<style>*{color:red}</style>big";
    QTest::newRow("table") << "<table><tr><td>a b</td></tr></table>";
  }

  // Title and message alike: the labels show exactly the characters, and no resource of the markup is read.
  void markup_is_shown_as_the_characters_given() {
    QFETCH(QString, markup);
    WatchedFifo fifo;
    QVERIFY(fifo.made());
    markup.replace(QStringLiteral("FIFO"), fifo.path());

    alert_ = new AlertView(markup, markup, QStringLiteral("OK"), window_.get());
    alert_->show();
    QVERIFY(QTest::qWaitForWindowExposed(alert_));
    alert_->grab();  // lays out and paints every label
    QTest::qWait(50);

    // Any read of the pipe, through an image or in any other way, would have been recorded by now.
    QVERIFY(!fifo.opened());
    alert_->setStyleSheet(QStringLiteral("QLabel { color: black; }"));  // a change of style keeps it so
    for (QLabel* label : {titleLabel(*alert_), messageLabel(*alert_)}) {
      QVERIFY(label != nullptr);
      QCOMPARE(label->text(), markup);
      QCOMPARE(label->textFormat(), Qt::PlainText);
      QVERIFY(!label->openExternalLinks());
      // Neither mouse nor keyboard can reach a link, so the label offers none to activate.
      QVERIFY(
          !(label->textInteractionFlags() & (Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard)));
    }
    QCOMPARE(alert_->text(), markup);
    QCOMPARE(alert_->informativeText(), markup);
    QCOMPARE(alert_->windowTitle(), markup);
  }

  void link_in_a_message_opens_nothing() {
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("ssh"), &recorder, "open");
    const QString message = QStringLiteral("<a href=\"ssh://attacker.invalid/\">") +
                            QStringLiteral("Listen now ").repeated(30) + "</a>";
    alert_ = new AlertView(QStringLiteral("Farrowcast"), message, QStringLiteral("OK"), window_.get());
    alert_->show();
    QVERIFY(QTest::qWaitForWindowExposed(alert_));
    QLabel* label = messageLabel(*alert_);
    QVERIFY(label != nullptr);
    const QPoint firstLine(label->width() / 2, label->fontMetrics().height() / 2);
    QTest::mouseClick(label, Qt::LeftButton, {}, firstLine);
    // Tab, then Return, would follow a link if the label let the keyboard focus one.
    QTest::keyClick(label, Qt::Key_Tab);
    QTest::keyClick(label, Qt::Key_Return);
    QTest::qWait(50);
    // Removed before the check, because a failing QVERIFY returns at once and would leave the
    // handler set.
    QDesktopServices::unsetUrlHandler(QStringLiteral("ssh"));
    QVERIFY(recorder.opened.isEmpty());
  }

  void huge_text_is_cut_and_ok_stays_on_screen_data() {
    QTest::addColumn<QString>("message");
    // Each row goes past the character limit, the line limit or both, each with a different shape
    // of text.
    QTest::newRow("a_million_characters_in_one_word") << QString(1000000, QLatin1Char('x'));
    QTest::newRow("a_million_characters_in_words") << QStringLiteral("episode ").repeated(125000);
    QTest::newRow("a_hundred_thousand_line_ends") << QStringLiteral("a\n").repeated(100000);
    QTest::newRow("long_lines") << (QString(300, QLatin1Char('w')) + QLatin1Char('\n')).repeated(3000);
    QTest::newRow("characters_outside_the_basic_plane")
        << QString::fromUtf8("\xF0\x9F\x8E\x99").repeated(500000);  // a microphone, two UTF-16 units
    QTest::newRow("wide_script_without_blanks") << QString::fromUtf8("\xE6\x92\xAD").repeated(300000);
  }

  void huge_text_is_cut_and_ok_stays_on_screen() {
    QFETCH(QString, message);
    alert_ = new AlertView(message, message, QStringLiteral("OK"), window_.get());
    alert_->show();
    QVERIFY(QTest::qWaitForWindowExposed(alert_));

    const QString shown = withoutBreakOpportunities(alert_->informativeText());
    // The shown message is the given one's start plus an ellipsis, at most the limit plus one in
    // length, and it never ends on half of a surrogate pair.
    QVERIFY2(shown.size() <= AlertView::kMaxShownCharacters + 1, qPrintable(QString::number(shown.size())));
    QVERIFY(shown.endsWith(QChar(0x2026)));
    QVERIFY(message.startsWith(shown.chopped(1)));
    QVERIFY(!shown.chopped(1).back().isHighSurrogate());
    QVERIFY(withoutBreakOpportunities(alert_->text()).size() <= AlertView::kMaxShownTitleCharacters + 1);

    // Both the whole alert and its OK button must lie within the screen's available area.
    const QRect screen = alert_->screen()->availableGeometry();
    const QRect frame = alert_->geometry();
    QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("alert %1x%2 at %3,%4")
                                                    .arg(frame.width())
                                                    .arg(frame.height())
                                                    .arg(frame.x())
                                                    .arg(frame.y())));
    QAbstractButton* ok = alert_->cancelButton();
    QVERIFY(ok->isVisible());
    const QRect okOnScreen(ok->mapToGlobal(QPoint(0, 0)), ok->size());
    QVERIFY(screen.contains(okOnScreen));
    QVERIFY(alert_->rect().contains(QRect(ok->mapTo(alert_, QPoint(0, 0)), ok->size())));
    // The message fits in the alert too: nothing of what is shown is pushed past its edge.
    QLabel* label = messageLabel(*alert_);
    QVERIFY(alert_->rect().contains(QRect(label->mapTo(alert_, QPoint(0, 0)), label->size())));
    // The label got at least the height its wrapped text needs at its width, with one pixel of
    // slack.
    QVERIFY(label->heightForWidth(label->width()) <= label->height() + 1);

    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(alert_.isNull());
  }

  void short_text_is_shown_whole_data() {
    // Texts at or under every limit; shownText must return each one unchanged, with no ellipsis
    // and no break opportunities.
    QTest::addColumn<QString>("message");
    QTest::newRow("plain") << "Check your settings and try again";
    // Eight characters repeated 100 times make 800, which the row's name takes as exactly the
    // limit.
    QTest::newRow("exactly_the_most_characters") << QStringLiteral("episode ").repeated(100);
    QTest::newRow("exactly_the_most_lines") << QStringLiteral("line\n").repeated(11) + "line";
    QTest::newRow("blanks_and_line_ends_kept") << "  two  blanks \n\n and a tab\t";
  }

  void short_text_is_shown_whole() {
    QFETCH(QString, message);
    QCOMPARE(AlertView::shownText(message, AlertView::kMaxShownCharacters, AlertView::kMaxShownLines),
             message);
  }

  void long_word_gets_break_opportunities_only() {
    const QString word(100, QLatin1Char('y'));
    const QString shown =
        AlertView::shownText(word, AlertView::kMaxShownCharacters, AlertView::kMaxShownLines);
    QCOMPARE(withoutBreakOpportunities(shown), word);
    // Breaks are only added and never replace letters. With a run limit of 20, for example, at
    // least four are required.
    QVERIFY(shown.count(QChar(0x200B)) >= 100 / AlertView::kLongestUnbrokenRun - 1);
  }

  void cut_keeps_a_character_whole() {
    // Combining accents after the cut point belong to the letter before it.
    const QString accented = QString(AlertView::kMaxShownCharacters - 1, QLatin1Char(' ')) +
                             QStringLiteral("e") + QString(5, QChar(0x0301)) + QStringLiteral("tail");
    // The e at the last allowed position carries five combining accents past the limit, so the
    // whole letter goes rather than leaving a bare e.
    const QString shown =
        AlertView::shownText(accented, AlertView::kMaxShownCharacters, AlertView::kMaxShownLines);
    QCOMPARE(shown, QString(AlertView::kMaxShownCharacters - 1, QLatin1Char(' ')) + QChar(0x2026));
  }

 private:
  std::unique_ptr<QWidget> window_;
  QPointer<AlertView> alert_;
};

// QTEST_MAIN creates the application object and runs each test slot between init() and cleanup().
QTEST_MAIN(AlertViewTest)
#include "AlertViewTest.moc"
