#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

#include "ui/DeviceIdiom.h"

namespace farrowcast {

// The command line of one launch.
struct LaunchOptions {
  UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
  // When set: a moment after the list is first shown (once its banner has had its first ad or none, or has
  // waited a bounded time for it), the main window is saved there as PNG and the app quits.
  QString screenshotFile;
  // Where the banner's ads come from: the show's own ad (the default); none at all (`--ads none`); or the
  // show's own ad taken back a few seconds after it shows (`--ads withdrawn`), as a network's ad that later
  // fails would be.
  enum class Ads { house, none, withdrawn };
  Ads ads = Ads::house;
  // Set by `--notify FILE` ("-" for standard input): hand that push payload to the running app and exit.
  std::optional<QString> notifySource;

  // What a command line gets instead of a launch: help or the version (status 0, on stdout), or a usage
  // problem (status 2, on stderr).
  struct Answer {
    int exitStatus = 0;
    QString text;
    bool operator==(const Answer&) const = default;
  };

  // The arguments as QCoreApplication::arguments() gives them (the program first).
  static std::variant<LaunchOptions, Answer> parse(const QStringList& arguments);
  // Prints the answer where it belongs; gives its exit status.
  static int print(const Answer& answer);

  Q_DECLARE_TR_FUNCTIONS(LaunchOptions)  // leaves what follows private, so it comes last
};

}  // namespace farrowcast
