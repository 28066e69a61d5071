#pragma once

#include "ui/ScreenController.h"

namespace farrowcast {

// A plain screen of the layout with nothing of its own.
class ViewController final : public ScreenController {
  Q_OBJECT

 public:
  explicit ViewController(QWidget* parent = nullptr);
  ~ViewController() override;

 protected:
  void viewDidLoad() override;
};

}  // namespace farrowcast
