#pragma once

#include <QString>

#include "screens/WebScreenController.h"

namespace farrowcast {

// An episode's description, shown as a small page of the app's own that sets the font, composed and loaded
// once, when the view loads.
class DescriptionViewController final : public WebScreenController {
  Q_OBJECT

 public:
  explicit DescriptionViewController(ScreenServices& services, QWidget* parent = nullptr);

  // Copied; read once, when the view loads.
  void setDescription(const QString& description) { description_ = description; }
  const QString& description() const { return description_; }

  void receiveHandOver(const SegueHandOver& handOver) override;

 protected:
  void load(WebView& view) override;

 private:
  QString description_;
};

}  // namespace farrowcast
