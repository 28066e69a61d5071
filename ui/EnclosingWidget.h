#pragma once

#include <QWidget>

namespace farrowcast {

// The nearest container of type T above the widget (its parent, the parent's parent, ...), or null. The
// widget itself does not count: a navigation controller asks for the tabs it sits in, not for itself.
template <typename T>
T* enclosingWidget(const QWidget* widget) {
  for (QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (auto* found = qobject_cast<T*>(up)) {
      return found;
    }
  }
  return nullptr;
}

}  // namespace farrowcast
