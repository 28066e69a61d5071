#pragma once

#include <QWebEnginePage>

namespace farrowcast {

class OpenService;

// Stands in for a window a page asked for in answer to the user's press: it hands the first address it is
// sent to the open service when a page may hand it out at all (PageAddress), loads nothing itself and
// deletes itself.
class NewWindowPage final : public QWebEnginePage {
  Q_OBJECT

 public:
  NewWindowPage(QWebEngineProfile* profile, OpenService* openService, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 private:
  OpenService* openService_;
  bool handedOver_ = false;
};

}  // namespace farrowcast
