#include "screens/DescriptionViewController.h"

#include "screens/DescriptionPage.h"
#include "ui/WebView.h"

namespace farrowcast {

DescriptionViewController::DescriptionViewController(ScreenServices& services, QWidget* parent)
    : WebScreenController(services, tr("Description"), parent) {}

void DescriptionViewController::load(WebView& view) {
  view.loadHTMLString(QString::fromStdString(DescriptionPage::compose(description_.toStdString())));
}

}  // namespace farrowcast
