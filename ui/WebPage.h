#pragma once

#include <QWebEnginePage>

namespace farrowcast {

class OpenService;

// A web view's page. Links that ask for a new window (target="_blank", window.open) go to the desktop's
// browser through the open service instead.
class WebPage final : public QWebEnginePage {
  Q_OBJECT

 public:
  WebPage(QWebEngineProfile* profile, QObject* parent);

  // Not owned; null opens nothing.
  void setOpenService(OpenService* service) { openService_ = service; }

 protected:
  QWebEnginePage* createWindow(WebWindowType type) override;

 private:
  OpenService* openService_ = nullptr;
};

}  // namespace farrowcast
