/*
 * Parses the command line into either launch options or an Answer. An Answer holds the text to
 * print and the exit status: 0 for help and version, 2 for any usage problem. print writes
 * successful answers to standard output unchanged, and problems to standard error with the
 * program's prefix.
 */
#include "app/launch/LaunchOptions.h"

#include <QCommandLineParser>
#include <cstdio>

#include "farrowcast/BuildSettings.h"

namespace farrowcast {
namespace {

constexpr int kUsageProblem = 2;

// Every usage problem ends the process with status 2.
LaunchOptions::Answer problem(const QString& text) {
  return {kUsageProblem, text};
}

}  // namespace

std::variant<LaunchOptions, LaunchOptions::Answer> LaunchOptions::parse(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      tr("Companion app for one podcast show.\n"
         "Qt's own options (such as -platform or -style) are taken too."));
  const QCommandLineOption idiom(QStringLiteral("idiom"),
                                 tr("Size the screens for a phone (default) or a pad."),
                                 QStringLiteral("phone|pad"), QStringLiteral("phone"));
  const QCommandLineOption ads(
      QStringLiteral("ads"),
      tr("Show the show's own banner (house, the default), none, or the banner taken "
         "back a few seconds after it shows (withdrawn), as a failing ad would be."),
      QStringLiteral("house|none|withdrawn"), QStringLiteral("house"));
  const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                      tr("Once the list is shown, save the window as PNG and quit."),
                                      tr("file"));
  const QCommandLineOption notify(
      QStringLiteral("notify"),
      tr("Hand the push payload in <file> (a JSON object; - for standard input) to "
         "the running app, then exit."),
      tr("file"));
  // Not Qt's help option: its --help-all would need the display's application object to print.
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                                tr("Show this help and exit."));
  const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                   tr("Show the version and exit."));
  for (const QCommandLineOption* option : {&idiom, &ads, &screenshot, &notify, &help, &version}) {
    parser.addOption(*option);
  }
  // parse, unlike process, reports errors instead of exiting, so the status stays the caller's
  // choice. An unknown option fails here.
  if (!parser.parse(arguments)) {
    return problem(parser.errorText());
  }
  // Help wins over version, and both are checked before anything else, so --help with a bad
  // --idiom still prints the help.
  if (parser.isSet(help)) {
    return Answer{0, parser.helpText()};
  }
  if (parser.isSet(version)) {
    return Answer{0, tr("Farrowcast %1\n").arg(QLatin1String(build::kProjectVersion))};
  }
  // Any positional argument is a usage problem, and the first one is named: "farrowcast x" gives
  // status 2.
  if (!parser.positionalArguments().isEmpty()) {
    return problem(tr("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
  }

  LaunchOptions options;
  // --notify ends parsing here. Idiom, ads and screenshot are neither checked nor set, because
  // this process only hands the payload over.
  if (parser.isSet(notify)) {
    options.notifySource = parser.value(notify);
    // An explicitly empty value, as in --notify=, is refused.
    if (options.notifySource->isEmpty()) {
      return problem(tr("--notify needs a file name, or - for standard input."));
    }
    return options;
  }
  // When --idiom is absent its default supplies phone; any name fromName does not know becomes a
  // problem naming it.
  const auto chosen = DeviceIdiom::fromName(parser.value(idiom));
  if (!chosen) {
    return problem(tr("Unknown idiom '%1': use phone or pad.").arg(parser.value(idiom)));
  }
  options.idiom = *chosen;
  const QString adsName = parser.value(ads);
  // house needs no assignment, so options.ads keeps its starting value. Only a name outside the
  // three is refused.
  if (adsName == QLatin1String("none")) {
    options.ads = LaunchOptions::Ads::none;
  } else if (adsName == QLatin1String("withdrawn")) {
    options.ads = LaunchOptions::Ads::withdrawn;
  } else if (adsName != QLatin1String("house")) {
    return problem(tr("Unknown ads '%1': use house, none or withdrawn.").arg(adsName));
  }
  if (parser.isSet(screenshot)) {
    options.screenshotFile = parser.value(screenshot);
    // As with --notify, an explicitly empty file name is refused.
    if (options.screenshotFile.isEmpty()) {
      return problem(tr("--screenshot needs a file name."));
    }
  }
  return options;
}

int LaunchOptions::print(const Answer& answer) {
  if (answer.exitStatus == 0) {
    // fputs adds no newline, so the text is written as given; the version text carries its own.
    std::fputs(answer.text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
  } else {
    // Problems get a prefix and a newline, as in "farrowcast: Unexpected argument 'x'."
    std::fprintf(stderr, "farrowcast: %s\n", answer.text.toLocal8Bit().constData());
  }
  return answer.exitStatus;
}

}  // namespace farrowcast
