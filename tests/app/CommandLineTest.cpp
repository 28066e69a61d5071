/*
 * Checks the command line from outside and in. The built binary is run with every display variable
 * removed, and its help, version and refusals are checked by exit status and by substrings of what
 * it prints. The options --help lists are matched against the README's usage lines.
 * LaunchOptions::parse is checked on argument lists directly, each case kept to one data row.
 */
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "app/launch/LaunchOptions.h"

using farrowcast::LaunchOptions;
using Ads = farrowcast::LaunchOptions::Ads;
// Registers Ads with Qt's meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(farrowcast::LaunchOptions::Ads)

namespace {

struct Run {
  // Stays -1 when the process did not end normally in time, so no expected status matches it.
  int status = -1;
  QString output;
  QString errors;
};

// The built binary with no display at all: what it answers must not need one.
Run runWithoutDisplay(const QStringList& arguments) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Removing these makes a run that needs a display fail, instead of finding one in the test's
  // environment.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    environment.remove(name);
  }
  QProcess process;
  process.setProcessEnvironment(environment);
  // The binary's path comes from the FARROWCAST_BINARY environment variable.
  process.start(qEnvironmentVariable("FARROWCAST_BINARY"), arguments);
  Run run;
  // Waits up to 30 s; a hung or crashed run is killed and reaped, and whatever it printed is still
  // read below.
  if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit) {
    run.status = process.exitCode();
  } else {
    process.kill();
    process.waitForFinished();
  }
  run.output = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.errors = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

// The app's options as the README's usage lines (code spans that start with "farrowcast ") give them.
QSet<QString> readmeOptions() {
  // An unreadable README gives an empty set, which then fails the per-option checks.
  QFile readme(QStringLiteral(FARROWCAST_SOURCE_DIR "/README.md"));
  if (!readme.open(QIODevice::ReadOnly)) {
    return {};
  }
  const QString text = QString::fromUtf8(readme.readAll());
  QSet<QString> options;
  // The usage block: one line per form of the command.
  const QRegularExpression usage(QStringLiteral("^farrowcast (.*)$"), QRegularExpression::MultilineOption);
  // Option names are lower-case words joined by hyphens: "--idiom pad" yields "--idiom", and short
  // forms like "-h" are not taken.
  const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*"));
  // Every usage line adds its options, and duplicates across lines collapse in the set.
  for (const auto& span : usage.globalMatch(text)) {
    for (const auto& name : option.globalMatch(span.captured(1))) {
      options.insert(name.captured());
    }
  }
  return options;
}

// The long options `--help` lists, each at the start of its line.
QSet<QString> helpOptions(const QString& help) {
  QSet<QString> options;
  // Only indented lines count, and a run of short forms such as "-h, " is skipped. So "  -h,
  // --help  Displays help" gives "--help", while "Usage: ..." gives nothing.
  const QRegularExpression line(QStringLiteral("^\\s+(?:-\\S+, )*(--[a-z][a-z-]*)"),
                                QRegularExpression::MultilineOption);
  for (const auto& match : line.globalMatch(help)) {
    options.insert(match.captured(1));
  }
  return options;
}

}  // namespace

// The command line as a person meets it: what --help lists, what the README says, and the answers that
// come without a display.
class CommandLineTest final : public QObject {
  Q_OBJECT

 private slots:
  void help_and_readme_list_the_same_options() {
    const Run help = runWithoutDisplay({"--help"});
    QCOMPARE(help.status, 0);
    const QSet<QString> listed = helpOptions(help.output);
    const QSet<QString> documented = readmeOptions();
    // These six must appear in both sets by name, so dropping one from help and README alike still
    // fails; after that the two sets must match exactly.
    for (const char* option : {"--idiom", "--ads", "--screenshot", "--notify", "--help", "--version"}) {
      QVERIFY2(listed.contains(option), qPrintable(QString("--help lacks %1:\n%2").arg(option, help.output)));
      QVERIFY2(documented.contains(option), qPrintable(QString("the README's usage lacks %1").arg(option)));
    }
    QCOMPARE(listed, documented);
  }

  void answers_without_a_display_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("errors");
    // Expected output and errors are checked as substrings, and an empty one matches anything.
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: "
                          << "";
    QTest::newRow("short_help") << QStringList{"-h"} << 0 << "--notify <file>"
                                << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "Farrowcast "
                             << "";
    QTest::newRow("help_beside_other_options") << QStringList{"--idiom", "pad", "--help"} << 0 << "--ads"
                                               << "";
    // Status 2 marks a refused command line; status 1 marks one that parsed but whose payload file
    // cannot be read.
    QTest::newRow("notify_without_a_file") << QStringList{"--notify"} << 2 << ""
                                           << "farrowcast: ";
    QTest::newRow("unknown_ads_refused") << QStringList{"--ads", "bogus"} << 2 << ""
                                         << "Unknown ads 'bogus': use house, none or withdrawn.";
    QTest::newRow("unknown_idiom_refused") << QStringList{"--idiom", "tablet"} << 2 << ""
                                           << "Unknown idiom 'tablet': use phone or pad.";
    QTest::newRow("unknown_option_refused") << QStringList{"--colour"} << 2 << ""
                                            << "Unknown option 'colour'.";
    // Qt takes its own options out first; the app then answers as without them.
    QTest::newRow("help_beside_qt_options")
        << QStringList{"-platform", "offscreen", "--help"} << 0 << "Usage: "
        << "";
    QTest::newRow("notify_beside_qt_options")
        << QStringList{"-platform", "offscreen", "--notify", "/nonexistent/payload.json"} << 1 << ""
        << "cannot read the payload from /nonexistent/payload.json";
    // The --notify=file form is read the same way as --notify file.
    QTest::newRow("notify_with_an_equals_sign")
        << QStringList{"--notify=/nonexistent/payload.json"} << 1 << ""
        << "cannot read the payload from /nonexistent/payload.json";
  }
  void answers_without_a_display() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    const Run run = runWithoutDisplay(arguments);
    // On a status mismatch, the message carries what the run printed to its errors.
    QVERIFY2(run.status == status, qPrintable(QString("status %1: %2").arg(run.status).arg(run.errors)));
    QVERIFY2(run.output.contains(output), qPrintable(run.output));
    QVERIFY2(run.errors.contains(errors), qPrintable(run.errors));
  }

  void parser_reads_the_launch_options_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("notify");
    QTest::addColumn<bool>("pad");
    QTest::addColumn<Ads>("ads");
    QTest::addColumn<QString>("screenshot");
    QTest::newRow("defaults") << QStringList{} << QString() << false << Ads::house << QString();
    QTest::newRow("every_launch_option")
        << QStringList{"--idiom", "pad", "--ads", "none", "--screenshot", "list.png"} << QString() << true
        << Ads::none << "list.png";
    QTest::newRow("withdrawn_ads") << QStringList{"--ads", "withdrawn"} << QString() << false
                                   << Ads::withdrawn << QString();
    QTest::newRow("notify_from_stdin")
        << QStringList{"--notify", "-"} << "-" << false << Ads::house << QString();
    // The argument after --screenshot is taken as its file even when it looks like an option, and
    // no help is given.
    QTest::newRow("screenshot_file_named_like_an_option")
        << QStringList{"--screenshot", "--help"} << QString() << false << Ads::house << "--help";
  }
  void parser_reads_the_launch_options() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, notify);
    QFETCH(bool, pad);
    QFETCH(Ads, ads);
    QFETCH(QString, screenshot);
    // The program name goes first, as in argv.
    const auto parsed = LaunchOptions::parse(QStringList{"farrowcast"} + arguments);
    // get_if gives null when parse returned anything but options, and that fails the test.
    const auto* options = std::get_if<LaunchOptions>(&parsed);
    QVERIFY(options != nullptr);
    // An absent notify source compares as an empty string, while "-" is kept as given.
    QCOMPARE(options->notifySource.value_or(QString()), notify);
    QCOMPARE(options->idiom == farrowcast::UserInterfaceIdiom::Pad, pad);
    QVERIFY(options->ads == ads);
    QCOMPARE(options->screenshotFile, screenshot);
  }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
