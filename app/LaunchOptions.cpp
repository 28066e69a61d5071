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
  parser.addOption(idiom);
  parser.addOption(screenshot);
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  if (!parser.parse(arguments)) {
    return parser.errorText();
  }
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
  if (parser.isSet(screenshot)) {
    options.screenshotFile = parser.value(screenshot);
    if (options.screenshotFile.isEmpty()) {
      return QString("--screenshot needs a file name.");
    }
  }
  return options;
}

}  // namespace farrowcast
