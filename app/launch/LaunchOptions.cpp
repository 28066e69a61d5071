#include "app/launch/LaunchOptions.h"

#include <QCommandLineParser>
#include <cstdio>

#include "farrowcast/BuildSettings.h"

namespace farrowcast {
namespace {

constexpr int kUsageProblem = 2;

LaunchOptions::Answer problem(const QString& text) {
  return {kUsageProblem, text};
}

}  // namespace

std::variant<LaunchOptions, LaunchOptions::Answer> LaunchOptions::parse(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Companion app for one podcast show.\n"
      "Qt's own options (such as -platform or -style) are taken too.");
  const QCommandLineOption idiom("idiom", "Size the screens for a phone (default) or a pad.", "phone|pad",
                                 "phone");
  const QCommandLineOption ads("ads", "Show the show's own banner (house, the default) or none.",
                               "house|none", "house");
  const QCommandLineOption screenshot("screenshot",
                                      "Once the list is shown, save the window as PNG and quit.", "file");
  const QCommandLineOption notify("notify",
                                  "Hand the push payload in <file> (a JSON object; - for standard input) to "
                                  "the running app, then exit.",
                                  "file");
  // Not Qt's help option: its --help-all would need the display's application object to print.
  const QCommandLineOption help(QStringList{"h", "help", "?"}, "Show this help and exit.");
  const QCommandLineOption version(QStringList{"v", "version"}, "Show the version and exit.");
  for (const QCommandLineOption* option : {&idiom, &ads, &screenshot, &notify, &help, &version}) {
    parser.addOption(*option);
  }
  if (!parser.parse(arguments)) {
    return problem(parser.errorText());
  }
  if (parser.isSet(help)) {
    return Answer{0, parser.helpText()};
  }
  if (parser.isSet(version)) {
    return Answer{0, QStringLiteral("Farrowcast %1\n").arg(QLatin1String(build::kProjectVersion))};
  }
  if (!parser.positionalArguments().isEmpty()) {
    return problem(QString("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
  }

  LaunchOptions options;
  if (parser.isSet(notify)) {
    options.notifySource = parser.value(notify);
    if (options.notifySource->isEmpty()) {
      return problem(QString("--notify needs a file name, or - for standard input."));
    }
    return options;
  }
  const auto chosen = DeviceIdiom::fromName(parser.value(idiom));
  if (!chosen) {
    return problem(QString("Unknown idiom '%1': use phone or pad.").arg(parser.value(idiom)));
  }
  options.idiom = *chosen;
  if (parser.value(ads) == "none") {
    options.houseAds = false;
  } else if (parser.value(ads) != "house") {
    return problem(QString("Unknown ads '%1': use house or none.").arg(parser.value(ads)));
  }
  if (parser.isSet(screenshot)) {
    options.screenshotFile = parser.value(screenshot);
    if (options.screenshotFile.isEmpty()) {
      return problem(QString("--screenshot needs a file name."));
    }
  }
  return options;
}

int LaunchOptions::print(const Answer& answer) {
  if (answer.exitStatus == 0) {
    std::fputs(answer.text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
  } else {
    std::fprintf(stderr, "farrowcast: %s\n", answer.text.toLocal8Bit().constData());
  }
  return answer.exitStatus;
}

}  // namespace farrowcast
