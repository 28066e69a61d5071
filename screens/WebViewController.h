#pragma once

#include <QString>
#include <optional>

#include "screens/WebScreenController.h"

namespace farrowcast {

// The show's web site in a web view, loaded once, when the view loads. An address handed over as url is
// kept but not loaded: the screen always shows the site.
class WebViewController final : public WebScreenController {
  Q_OBJECT

 public:
  explicit WebViewController(ScreenServices& services, QWidget* parent = nullptr);

  void setUrl(std::optional<QString> url) { url_ = std::move(url); }
  const std::optional<QString>& url() const { return url_; }

  void receiveHandOver(const SegueHandOver& handOver) override;

 protected:
  void load(WebView& view) override;

 private:
  std::optional<QString> url_;
};

}  // namespace farrowcast
