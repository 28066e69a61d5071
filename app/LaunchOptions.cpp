/*
 * Turns the program's arguments into LaunchOptions with QCommandLineParser. For any usage problem
 * it returns a message for the user instead: a parse error, a stray positional argument, or a
 * value outside the accepted words.
 */
#include "app/LaunchOptions.h"

#include <QCommandLineParser>

namespace farrowcast {

std::variant<LaunchOptions, QString> LaunchOptions::parse(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription("Companion app for one podcast show");
  const QCommandLineOption idiom("idiom", "Size the screens for a phone (default) or a pad.", "phone|pad",
                                 "phone");
  const QCommandLineOption screenshot("screenshot",
                                      "Once the list is shown, save the window as PNG and quit.", "file");
  const QCommandLineOption ads("ads", "Show the show's own banner (house, the default) or none.",
                               "house|none", "house");
  parser.addOption(idiom);
  parser.addOption(screenshot);
  parser.addOption(ads);
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  if (!parser.parse(arguments)) {
    return parser.errorText();
  }
  // showHelp and showVersion print and exit the process, so help or version wins over any later
  // problem on the same command line.
  if (parser.isSet(help)) {
    parser.showHelp(0);
  }
  if (parser.isSet(version)) {
    parser.showVersion();
  }
  if (!parser.positionalArguments().isEmpty()) {
    return QString("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
  }

  LaunchOptions options;
  const auto chosen = DeviceIdiom::fromName(parser.value(idiom));
  if (!chosen) {
    return QString("Unknown idiom '%1': use phone or pad.").arg(parser.value(idiom));
  }
  options.idiom = *chosen;
  // Only the exact words are accepted: --ads none clears houseAds, --ads house keeps the default,
  // and --ads off yields "Unknown ads 'off': use house or none."
  if (parser.value(ads) == "none") {
    options.houseAds = false;
  } else if (parser.value(ads) != "house") {
    return QString("Unknown ads '%1': use house or none.").arg(parser.value(ads));
  }
  if (parser.isSet(screenshot)) {
    options.screenshotFile = parser.value(screenshot);
    // The option takes a value, but --screenshot= passes an empty one, which is refused here.
    if (options.screenshotFile.isEmpty()) {
      return QString("--screenshot needs a file name.");
    }
  }
  return options;
}

}  // namespace farrowcast
