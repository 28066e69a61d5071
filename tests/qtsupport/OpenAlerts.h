#pragma once

#include <QApplication>
#include <QList>

#include "ui/AlertView.h"

namespace farrowcast::test {

// The alerts on screen now, oldest first. An alert is always a window of its own, so the top-level
// widgets hold every one of them.
inline QList<AlertView*> openAlerts() {
  QList<AlertView*> alerts;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* alert = qobject_cast<AlertView*>(widget); alert != nullptr && alert->isVisible()) {
      alerts.append(alert);
    }
  }
  return alerts;
}

// Closes what a case left open, so that the next case starts with no alert on screen.
inline void deleteOpenAlerts() {
  for (AlertView* alert : openAlerts()) {
    delete alert;
  }
}

}  // namespace farrowcast::test
