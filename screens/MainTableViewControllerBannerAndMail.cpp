// The list's banner, its about alert and its contact mail: the parts of MainTableViewController around
// the rows.
#include <QToolButton>

#include "platform/AppInformation.h"
#include "platform/Log.h"
#include "screens/ContactMail.h"
#include "screens/ListBanner.h"
#include "screens/MainTableViewController.h"
#include "screens/ScreenServices.h"
#include "ui/AdSource.h"
#include "ui/AlertView.h"
#include "ui/DeviceIdiom.h"
#include "ui/MailComposeSheet.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

namespace farrowcast {
namespace {

// The about alert's title and message are only marked for translation here, under the
// "MainTableViewController" context; tr() in aboutPressed translates them when the alert is shown.
const char* const kAboutTitle =
    QT_TRANSLATE_NOOP("MainTableViewController", "Farrowcast, written and designed by Ines Marlune");
const char* const kAboutMessage =
    QT_TRANSLATE_NOOP("MainTableViewController", "Copyright \u00A9 2026 Ines Marlune. All rights reserved.");

}  // namespace

// The banner advertisement is set up here, before anything else of the list.
void MainTableViewController::setUpBanner() {
  // Without an ad-source factory no banner is made and banner_ stays empty; scrollViewDidScroll
  // checks for that.
  if (!services_.makeAdSource) {
    return;
  }
  // Every host callback holds this raw table pointer, so each one reads the table's current
  // viewport and offset at the moment it is called.
  TableView* table = tableView();
  // The viewport is the visible area: its height is the list's, and it changes size after the list does.
  ListBanner::Host host{table->viewport(), [table] { return table->viewport()->height(); },
                        [table] { return table->contentOffset().y(); },
                        [table](QWidget* view, const QRect& frame) {
                          // The first placement adds the view to the table before setting its
                          // frame; later moves go through the last callback, which only sets the
                          // frame.
                          table->addSubview(view);
                          table->setSubviewFrame(view, frame);
                        },
                        [table](QWidget* view, const QRect& frame) { table->setSubviewFrame(view, frame); }};
  // The factory is called once per setUpBanner call, and the host is moved into the banner.
  banner_ = std::make_unique<ListBanner>(std::move(host), services_.makeAdSource(), DeviceIdiom::current());
}

// The banner rides on the list's scrolling.
void MainTableViewController::scrollViewDidScroll(TableView&) {
  // banner_ is empty when the app gives no ad source, and scrolling then does nothing here.
  if (banner_) {
    banner_->scrollViewDidScroll();
  }
}

void MainTableViewController::addAboutAndMailButtons() {
  NavigationController* navigation = navigationController();
  // Outside a navigation controller there is no bar to hold the buttons, so neither is made.
  if (navigation == nullptr) {
    return;
  }
  const auto addButton = [&](const QString& title, const char* name,
                             void (MainTableViewController::*action)()) {
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setText(title);
    button->setAccessibleName(title);
    // Each click calls the given member slot on this controller; Qt drops the connection when
    // either side is destroyed.
    connect(button, &QToolButton::clicked, this, action);
    // Buttons are added in call order: About first, then Mail.
    navigation->addRightBarButton(button);
  };
  addButton(tr("About"), "aboutButton", &MainTableViewController::aboutPressed);
  addButton(tr("Mail"), "mailButton", &MainTableViewController::emailPressed);
}

void MainTableViewController::aboutPressed() {
  // The alert is parented to the controller, so it is deleted with the controller at the latest.
  auto* alert = new AlertView(tr(kAboutTitle), tr(kAboutMessage), tr("OK"), this);
  alert->show();
}

std::optional<std::string> MainTableViewController::getAppVersionNumber() const {
  return services_.appInformation.entry(AppInformation::kBundleVersion);
}

void MainTableViewController::emailPressed() {
  // The log line is written on every press, even when no mail can be sent and nothing else
  // happens.
  services_.log.write(ContactMail::kLogLine);
  // When mail cannot be sent, the press ends here without any message to the user.
  if (!MailComposeSheet::canSendMail(services_.openService)) {
    return;
  }
  // The version may be absent; compose receives it as an optional.
  const ContactMail mail = ContactMail::compose(services_.contactMailAddress, getAppVersionNumber());
  auto* composer = new MailComposeSheet(services_.openService);
  // The finish signal leads to mailComposeControllerDidFinishWithResult, which dismisses the
  // composer whatever the result.
  connect(composer, &MailComposeSheet::didFinishWithResult, this,
          &MainTableViewController::mailComposeControllerDidFinishWithResult);
  composer->setSubject(QString::fromStdString(mail.subject));
  // true marks the body as HTML, matching the htmlBody it comes from.
  composer->setMessageBody(QString::fromStdString(mail.htmlBody), true);
  composer->setToRecipients({QString::fromStdString(mail.recipient)});
  presentViewController(composer);
}

void MainTableViewController::mailComposeControllerDidFinishWithResult(MailComposeSheet*, MailComposeResult) {
  // The sheet and the result are not looked at; the presented composer is simply closed.
  dismissViewController();
}

}  // namespace farrowcast
