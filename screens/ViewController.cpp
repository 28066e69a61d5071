/*
 * A screen that adds nothing: construction and view loading go straight to ScreenController.
 */
#include "screens/ViewController.h"

namespace farrowcast {

ViewController::ViewController(QWidget* parent) : ScreenController(parent) {}

ViewController::~ViewController() = default;

void ViewController::viewDidLoad() {
  ScreenController::viewDidLoad();
}

}  // namespace farrowcast
