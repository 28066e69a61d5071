#pragma once

#include <QFont>
#include <QStringList>
#include <optional>

namespace farrowcast {

// The installed fonts, asked for by name.
class FontBook final {
 public:
  FontBook() = delete;

  static QStringList familyNames();
  // The faces of an installed family ("Family Style"); empty when the family is not installed.
  static QStringList fontNamesForFamilyName(const QString& family);
  // The font named, at pointSize; nothing when no installed face answers to the name. The name is a
  // family, or one face of it as fontNamesForFamilyName names it ("Family Style"). A family the desktop
  // maps to a metric-compatible face of another name (fontconfig's aliases, such as "Arial") counts as
  // installed; a name that would only fall back to the default face does not.
  static std::optional<QFont> fontWithName(const QString& name, qreal pointSize);
};

}  // namespace farrowcast
