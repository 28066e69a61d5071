#pragma once

#include <QString>
#include <memory>

#include "ui/ScreenController.h"

namespace Ui {
class DescriptionViewController;
}

namespace farrowcast {

struct ScreenServices;
class WebView;

// An episode's description, shown as a small page of the app's own that sets the font, composed and loaded
// once, when the view loads.
class DescriptionViewController final : public ScreenController {
  Q_OBJECT

 public:
  explicit DescriptionViewController(ScreenServices& services, QWidget* parent = nullptr);
  ~DescriptionViewController() override;

  // Copied; read once, when the view loads.
  void setDescription(const QString& description) { description_ = description; }
  const QString& description() const { return description_; }

  WebView* webView() const;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  ScreenServices& services_;
  std::unique_ptr<Ui::DescriptionViewController> ui_;
  QString description_;
};

}  // namespace farrowcast
