#pragma once

#include <QString>
#include <memory>

#include "screens/SegueHandOverReceiver.h"
#include "ui/ScreenController.h"

namespace Ui {
class WebScreenController;
}

namespace farrowcast {

struct ScreenServices;
class WebView;

// The base of the screens that are one web view (the player, the site, the description): one form, the view
// handed the app's open service and log, and a title that is both the screen's window title and the view's
// accessible name. Each screen says only what the view loads, once, when the view loads.
class WebScreenController : public ScreenController, public SegueHandOverReceiver {
  Q_OBJECT
  Q_INTERFACES(farrowcast::SegueHandOverReceiver)

 public:
  ~WebScreenController() override;

  // Null until the view has loaded.
  WebView* webView() const;

 protected:
  WebScreenController(ScreenServices& services, QString title, QWidget* parent);

  ScreenServices& services() const { return services_; }
  virtual void load(WebView& view) = 0;

  void loadView() final;
  void viewDidLoad() final;

 private:
  ScreenServices& services_;
  QString title_;
  std::unique_ptr<Ui::WebScreenController> ui_;
};

}  // namespace farrowcast
