#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include "ui/OpenService.h"

namespace farrowcast::test {

// Stands in for the desktop's scheme handlers: the schemes given can be opened, and every address opened is
// kept in order.
class FakeOpenService final : public OpenService {
 public:
  explicit FakeOpenService(QSet<QString> openableSchemes = {}) : schemes_(std::move(openableSchemes)) {}

  void setOpenableSchemes(QSet<QString> schemes) { schemes_ = std::move(schemes); }
  bool canOpenUrl(const QUrl& url) const override { return url.isValid() && schemes_.contains(url.scheme()); }
  bool openUrl(const QUrl& url) override {
    if (!canOpenUrl(url)) {
      return false;
    }
    opened_.append(url);
    return true;
  }
  const QList<QUrl>& opened() const { return opened_; }

 private:
  QSet<QString> schemes_;
  QList<QUrl> opened_;
};

}  // namespace farrowcast::test
