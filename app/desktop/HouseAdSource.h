#pragma once

#include <QPixmap>
#include <QUrl>

#include <memory>
#include <optional>

#include "ui/AdSource.h"

class QSvgRenderer;

namespace farrowcast {

class OpenService;

// The desktop build's own ad: a banner for the show, from the app's resources, reported loaded shortly
// after it starts; its action opens the show's site in the browser. Given a withdrawal time, the ad is taken
// back that long after it loads, as an ad network's ad that later fails would be.
class HouseAdSource final : public AdSource {
  Q_OBJECT

 public:
  static constexpr int kLoadDelayMs = 300;
  static constexpr int kWithdrawAfterMs = 3000;

  HouseAdSource(OpenService& openService, QUrl showSite, int loadDelayMs = kLoadDelayMs,
                std::optional<int> withdrawAfterMs = std::nullopt, QObject* parent = nullptr);
  ~HouseAdSource() override;

  void start() override;
  void paintAd(QPainter& painter, const QRect& rect) const override;
  bool actionLeavesApplication() const override { return true; }
  void performAction() override;

 private:
  OpenService& openService_;
  QUrl showSite_;
  int loadDelayMs_;
  std::optional<int> withdrawAfterMs_;
  std::unique_ptr<QSvgRenderer> artwork_;
  mutable QPixmap rendered_;
};

// The source for `--ads none`: it never has an ad.
class FailingAdSource final : public AdSource {
  Q_OBJECT

 public:
  using AdSource::AdSource;

  void start() override;
  void paintAd(QPainter&, const QRect&) const override {}
  bool actionLeavesApplication() const override { return false; }
  void performAction() override {}
};

}  // namespace farrowcast
