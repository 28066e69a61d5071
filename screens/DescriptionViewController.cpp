/*
 * Shows an episode's description. A Description hand-over stores the text, and load wraps it in
 * the app's font page and gives it to the web view as an HTML string.
 */
#include "screens/DescriptionViewController.h"

#include "screens/DescriptionPage.h"
#include "ui/WebView.h"

namespace farrowcast {

DescriptionViewController::DescriptionViewController(ScreenServices& services, QWidget* parent)
    : WebScreenController(services, tr("Description"), parent) {}

void DescriptionViewController::load(WebView& view) {
  view.loadHTMLString(QString::fromStdString(DescriptionPage::compose(description_.toStdString())));
}

void DescriptionViewController::receiveHandOver(const SegueHandOver& handOver) {
  // A hand-over of any other property is ignored, and any earlier description stays.
  if (handOver.property == SegueHandOver::Property::Description) {
    setDescription(QString::fromStdString(handOver.value));
  }
}

}  // namespace farrowcast
