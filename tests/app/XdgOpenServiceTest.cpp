/*
 * Drives XdgOpenService against the system's xdg-mime and xdg-open, with every XDG folder pointed
 * into one TempDir so that only the farrowtest scheme has a handler. initTestCase builds that tree
 * and sets the environment once for all tests; init deletes the recorder's output before each one.
 * canOpenUrl is checked against schemes with and without a handler and against invalid addresses.
 * openUrl must hand an address to the recorder byte for byte, and missing programs make both calls
 * report false.
 */
#include <QFile>
#include <QProcessEnvironment>
#include <QTest>

#include <fstream>

#include "app/desktop/XdgOpenService.h"
#include "tests/qtsupport/QtPath.h"
#include "tests/support/TempDir.h"

using farrowcast::XdgOpenService;
using farrowcast::test::qPath;

namespace {

// Creates missing parent folders first, since the XDG tree starts empty.
void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

}  // namespace

// Runs the real xdg-mime and xdg-open against a private set of XDG folders: one scheme, "farrowtest", has a
// handler, a script that appends every address it is given to a file.
class XdgOpenServiceTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    const auto& root = folder_.path();
    writeFile(root / "config" / "mimeapps.list",
              "[Default Applications]\nx-scheme-handler/farrowtest=farrowtest-recorder.desktop\n");
    const auto recorder = root / "recorder.sh";
    // The script appends its first argument and a line feed to received.txt; printf '%s' keeps the
    // address from being read as a format, and quoting "$1" keeps the shell from expanding it.
    writeFile(recorder, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + received().string() + "'\n");
    // Owner read, write and execute, so xdg-open can run the script.
    std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
    writeFile(root / "data" / "applications" / "farrowtest-recorder.desktop",
              "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + recorder.string() + " %u\n");
    std::filesystem::create_directories(root / "empty");

    qputenv("XDG_CONFIG_HOME", qPath(root / "config").toUtf8());
    qputenv("XDG_DATA_HOME", qPath(root / "data").toUtf8());
    // The system-wide folders point at an empty one, so no installed handler can answer for these
    // schemes.
    qputenv("XDG_CONFIG_DIRS", qPath(root / "empty").toUtf8());
    qputenv("XDG_DATA_DIRS", qPath(root / "empty").toUtf8());
    // The desktop-neutral path of xdg-utils, which reads the MIME associations itself; xdg-open asks for
    // scheme handlers only where a display is named (nothing connects to it).
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "BROWSER"}) {
      qunsetenv(name);
    }
    qputenv("WAYLAND_DISPLAY", "farrowcast-test-none");
  }

  // Each test starts with no recorded addresses, so a leftover line cannot satisfy a later
  // comparison.
  void init() { std::filesystem::remove(received()); }

  void canOpenUrl_data() {
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("expected");
    QTest::newRow("registered_scheme_can_be_opened") << QUrl("farrowtest://user?screen_name=a_1") << true;
    QTest::newRow("scheme_in_capitals_can_be_opened") << QUrl("FarrowTest://x", QUrl::StrictMode) << true;
    QTest::newRow("scheme_without_handler_cannot") << QUrl("farrowother://x") << false;
    // StrictMode makes the space an error, so this QUrl is invalid.
    QTest::newRow("address_with_blank_parsed_strictly_cannot")
        << QUrl("farrowtest://user?screen_name=a b", QUrl::StrictMode) << false;
    // No scheme, so there is no handler to look up.
    QTest::newRow("relative_address_cannot") << QUrl("farrowtest-recorder.desktop") << false;
    QTest::newRow("empty_address_cannot") << QUrl() << false;
  }

  void canOpenUrl() {
    QFETCH(QUrl, url);
    QFETCH(bool, expected);
    XdgOpenService service;
    QCOMPARE(service.canOpenUrl(url), expected);
  }

  void openUrl_hands_the_address_over_unchanged_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("profile_address") << "farrowtest://user?screen_name=marlune_fm";
    QTest::newRow("percent_escapes_kept") << "farrowtest://x?subject=Farrowcast%20Email&body=%3Cbr%2F%3E%25";
    // $, (, ;, quotes and * must arrive exactly as typed.
    QTest::newRow("shell_characters_stay_text") << "farrowtest://x?a=$HOME&b=$(id);c='x'&d=*";
  }

  void openUrl_hands_the_address_over_unchanged() {
    QFETCH(QString, address);
    const QUrl url(address, QUrl::StrictMode);
    QVERIFY2(url.isValid(), qPrintable(url.errorString()));
    XdgOpenService service;
    QVERIFY(service.openUrl(url));
    // The handler runs in its own process, so the file is polled for up to 10000 ms until it holds
    // exactly the address and one line feed.
    QTRY_COMPARE_WITH_TIMEOUT(receivedText(), address + "\n", 10000);
  }

  void openUrl_without_handler_starts_nothing_data() {
    QTest::addColumn<QUrl>("url");
    QTest::newRow("scheme_without_handler") << QUrl("farrowother://x");
    QTest::newRow("invalid_address") << QUrl("farrowtest://user?screen_name=a b", QUrl::StrictMode);
  }

  void openUrl_without_handler_starts_nothing() {
    QFETCH(QUrl, url);
    XdgOpenService service;
    QVERIFY(!service.openUrl(url));
    // The recorder would take well under this to write; nothing may arrive.
    QTest::qWait(300);
    QVERIFY(!std::filesystem::exists(received()));
  }

  void missing_query_program_means_nothing_can_be_opened() {
    // Both program paths name files that do not exist in the temp folder.
    XdgOpenService service(qPath(folder_.path() / "no-such-xdg-mime"), qPath(folder_.path() / "no-open"));
    QVERIFY(!service.canOpenUrl(QUrl("farrowtest://x")));
    QVERIFY(!service.openUrl(QUrl("farrowtest://x")));
  }

 private:
  std::filesystem::path received() const { return folder_.path() / "received.txt"; }
  QString receivedText() const {
    QFile file(qPath(received()));
    // An empty string while the file is missing, so the poll above just keeps waiting.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  // Outlives every test function: it holds the XDG tree and received.txt.
  farrowcast::test::TempDir folder_;
};

// Runs under a QCoreApplication; the service needs no widgets.
QTEST_GUILESS_MAIN(XdgOpenServiceTest)
#include "XdgOpenServiceTest.moc"
