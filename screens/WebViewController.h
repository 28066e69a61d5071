#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "ui/ScreenController.h"

namespace Ui {
class WebViewController;
}

namespace farrowcast {

struct ScreenServices;
class WebView;

// The show's web site in a web view, loaded once, when the view loads. An address handed over as url is
// kept but not loaded: the screen always shows the site.
class WebViewController final : public ScreenController {
  Q_OBJECT

 public:
  explicit WebViewController(ScreenServices& services, QWidget* parent = nullptr);
  ~WebViewController() override;

  void setUrl(std::optional<QString> url) { url_ = std::move(url); }
  const std::optional<QString>& url() const { return url_; }

  WebView* webView() const;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  ScreenServices& services_;
  std::unique_ptr<Ui::WebViewController> ui_;
  std::optional<QString> url_;
};

}  // namespace farrowcast
