#include "screens/ListFace.h"

#include <QFontDatabase>

#include "ui/FontBook.h"

namespace farrowcast {

bool ListFace::registerStandIn() {
  const auto there = [] {
    return FontBook::fontNamesForFamilyName(QString::fromLatin1(kStandInFamily))
        .contains(QString::fromLatin1(kStandInFaceName));
  };
  if (there()) {
    return true;
  }
  QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/RobotoCondensed-Bold.ttf"));
  // Checked again because adding the font can fail; the result is false then.
  return there();
}

bool ListFace::hasShowFace() {
  return FontBook::fontWithName(QString::fromLatin1(kFaceName), 12).has_value();
}

}  // namespace farrowcast
