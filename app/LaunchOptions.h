#pragma once

#include <QString>
#include <QStringList>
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

  // The arguments as QCoreApplication::arguments() gives them (the program first). A usage problem
  // comes back as text for the user; --help and --version are answered by the parser itself.
  static std::variant<LaunchOptions, QString> parse(const QStringList& arguments);
};

}  // namespace farrowcast
