#include "screens/ListFace.h"

#include <QFontDatabase>

#include "ui/FontBook.h"

// The resources of a static library are linked in only when something refers to them.
static void initFontResources() {
  Q_INIT_RESOURCE(fonts);
}

namespace farrowcast {

bool ListFace::registerStandIn() {
  const auto there = [] {
    return FontBook::fontNamesForFamilyName(QString::fromLatin1(kStandInFamily))
        .contains(QString::fromLatin1(kStandInFaceName));
  };
  if (there()) {
    return true;
  }
  initFontResources();
  QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/RobotoCondensed-Bold.ttf"));
  return there();
}

bool ListFace::hasShowFace() {
  return FontBook::fontWithName(QString::fromLatin1(kFaceName), 12).has_value();
}

}  // namespace farrowcast
