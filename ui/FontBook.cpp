#include "ui/FontBook.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace farrowcast {

QStringList FontBook::familyNames() {
  return QFontDatabase::families();
}

QStringList FontBook::fontNamesForFamilyName(const QString& family) {
  QStringList names;
  if (!QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
    return names;
  }
  for (const QString& style : QFontDatabase::styles(family)) {
    names.append(family + QLatin1Char(' ') + style);
  }
  return names;
}

std::optional<QFont> FontBook::fontWithName(const QString& name, qreal pointSize) {
  if (name.isEmpty() || pointSize <= 0) {
    return std::nullopt;
  }
  QFont font(name);
  font.setPointSizeF(pointSize);
  if (!QFontDatabase::families().contains(name, Qt::CaseInsensitive)) {
    // Not a family of its own: it counts only when the desktop maps it to a face other than the one
    // every unknown name falls back to.
    const QString resolved = QFontInfo(font).family();
    QFont unknown(QStringLiteral("farrowcast-no-such-font"));
    if (resolved.compare(QFontInfo(unknown).family(), Qt::CaseInsensitive) == 0) {
      return std::nullopt;
    }
  }
  return font;
}

}  // namespace farrowcast
