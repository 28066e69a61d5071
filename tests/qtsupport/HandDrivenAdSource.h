#pragma once

#include <QPainter>
#include <functional>
#include <memory>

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

  // A maker of sources for a screen's services that points `made` at the last source it made, so that a
  // test can drive the ad of the banner the screen builds.
  static std::function<std::unique_ptr<AdSource>()> makerNoting(HandDrivenAdSource*& made) {
    return [&made] {
      auto source = std::make_unique<HandDrivenAdSource>();
      made = source.get();
      return source;
    };
  }
};

}  // namespace farrowcast::test
