#pragma once

#include <QPainter>

#include "ui/AdSource.h"

namespace farrowcast::test {

// An ad network is what a desktop test cannot have: this source reports what the test tells it to, and
// counts the fetches and actions asked of it.
class HandDrivenAdSource final : public AdSource {
 public:
  int starts = 0;
  int actions = 0;
  bool leaves = true;

  void start() override { ++starts; }
  void paintAd(QPainter& painter, const QRect& rect) const override { painter.fillRect(rect, Qt::red); }
  bool actionLeavesApplication() const override { return leaves; }
  void performAction() override { ++actions; }

  void load() { emit adLoaded(); }
  void fail() { emit adFailed(QStringLiteral("no fill")); }
};

}  // namespace farrowcast::test
