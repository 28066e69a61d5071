#pragma once

#include <QObject>
#include <QVariant>
#include <optional>

namespace farrowcast {

// An integer a control carries for whoever handles it (a button's row, for instance); kept as the object's
// "tag" property.
inline void setViewTag(QObject& object, int tag) {
  object.setProperty("tag", tag);
}

// The object's tag; nothing when it has none (or there is no object).
inline std::optional<int> viewTag(const QObject* object) {
  if (object == nullptr) {
    return std::nullopt;
  }
  bool ok = false;
  const int tag = object->property("tag").toInt(&ok);
  return ok ? std::optional<int>(tag) : std::nullopt;
}

}  // namespace farrowcast
