#pragma once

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
  // False with `--ads none`: the banner's source never has an ad.
  bool houseAds = true;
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
};

}  // namespace farrowcast
