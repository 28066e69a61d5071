#include "ui/FontBook.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace farrowcast {
namespace {

// The face "Family Style" of an installed family, at pointSize.
std::optional<QFont> faceWithName(const QStringList& families, const QString& name, qreal pointSize) {
  for (const QString& family : families) {
    if (name.size() <= family.size() + 1 || !name.startsWith(family, Qt::CaseInsensitive) ||
        name[family.size()] != QLatin1Char(' ')) {
      continue;
    }
    const QString style = name.mid(family.size() + 1);
    for (const QString& known : QFontDatabase::styles(family)) {
      if (known.compare(style, Qt::CaseInsensitive) == 0) {
        QFont font = QFontDatabase::font(family, known, qRound(pointSize));
        font.setPointSizeF(pointSize);
        return font;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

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
  const QStringList families = QFontDatabase::families();
  if (!families.contains(name, Qt::CaseInsensitive)) {
    if (auto face = faceWithName(families, name, pointSize)) {
      return face;
    }
  }
  QFont font(name);
  font.setPointSizeF(pointSize);
  if (!families.contains(name, Qt::CaseInsensitive)) {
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
