/*
 * Shows one button per host and the app's version. loadView builds the layout. viewDidLoad then
 * connects each host button to twitterIDSelected with the button as argument and fills the version
 * label, so both steps need the view loaded. A press turns the button's current title into a
 * profile address and opens it only when the address parses strictly and the open service can open
 * it.
 */
#include "screens/HostsViewController.h"

#include <QPushButton>
#include <QUrl>

#include "platform/AppInformation.h"
#include "screens/HostsTexts.h"
#include "ui/OpenService.h"
#include "ui_HostsViewController.h"

namespace farrowcast {

HostsViewController::HostsViewController(const AppInformation& appInformation, OpenService& openService,
                                         QWidget* parent)
    : ScreenController(parent),
      appInformation_(appInformation),
      openService_(openService),
      ui_(std::make_unique<Ui::HostsViewController>()) {
  setWindowTitle(tr("Hosts"));
}

HostsViewController::~HostsViewController() = default;

QLabel* HostsViewController::versionLabel() const {
  // Null until the view is loaded, since the layout's widgets exist only after loadView.
  return isViewLoaded() ? ui_->versionLabel : nullptr;
}

std::optional<std::string> HostsViewController::getAppVersionNumber() const {
  return appInformation_.entry(AppInformation::kBundleVersion);
}

void HostsViewController::updateVersion() {
  const QString line = QString::fromStdString(versionLine(getAppVersionNumber()));
  // The accessible name gets the same line, so screen readers read out the version as well.
  ui_->versionLabel->setText(line);
  ui_->versionLabel->setAccessibleName(line);
}

void HostsViewController::twitterIDSelected(QAbstractButton* button) {
  if (button == nullptr) {
    return;
  }
  // Parsed strictly: a title that makes no valid address (a blank in it, say) gives no address at all.
  const QUrl url(QString::fromStdString(profileAddress(button->text().toStdString())), QUrl::StrictMode);
  // Both checks must pass; a valid address that nothing handles is dropped without notice.
  if (url.isValid() && openService_.canOpenUrl(url)) {
    openService_.openUrl(url);
  }
}

void HostsViewController::loadView() {
  ui_->setupUi(this);
}

void HostsViewController::viewDidLoad() {
  ScreenController::viewDidLoad();
  for (QPushButton* host : {ui_->firstHostButton, ui_->secondHostButton}) {
    // The lambda captures the button so that the slot receives it; clicked's checked argument is
    // not used.
    connect(host, &QPushButton::clicked, this, [this, host] { twitterIDSelected(host); });
  }
  updateVersion();
}

}  // namespace farrowcast
