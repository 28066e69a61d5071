#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "ui/ScreenController.h"

class QAbstractButton;
class QLabel;

namespace Ui {
class HostsViewController;
}

namespace farrowcast {

class AppInformation;
class OpenService;

// The show's hosts: one button per host, titled with the host's screen name, that opens the host's
// profile where the desktop has a handler for it, and the app's version in a label.
class HostsViewController final : public ScreenController {
  Q_OBJECT

 public:
  HostsViewController(const AppInformation& appInformation, OpenService& openService,
                      QWidget* parent = nullptr);
  ~HostsViewController() override;

  QLabel* versionLabel() const;

  // The "CFBundleVersion" entry, unchanged.
  std::optional<std::string> getAppVersionNumber() const;
  void updateVersion();

 public slots:
  // Opens the profile named by the button's title as shown now; nothing when the title makes no valid
  // address or nothing on the desktop handles it.
  void twitterIDSelected(QAbstractButton* button);

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  const AppInformation& appInformation_;
  OpenService& openService_;
  std::unique_ptr<Ui::HostsViewController> ui_;
};

}  // namespace farrowcast
