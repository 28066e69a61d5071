/*
 * Wires one list row's buttons to logging, segues and share sheets. Play and web log the press and
 * then ask the parent list to perform the matching segue, with the button as sender so that the
 * list can read the button's tag. The two share buttons go through share, which logs, checks the
 * service, composes a sheet from the title label and hands the sheet to the parent list to
 * present. Every action that needs the list does nothing while no list is set or once it is
 * destroyed, because QPointer reads as null then.
 */
#include "screens/EpisodeCustomCell.h"

#include "platform/Log.h"
#include "screens/MainTableViewController.h"
#include "screens/ScreenServices.h"
#include "screens/SegueHandOver.h"
#include "screens/ShareText.h"
#include "ui/AlertView.h"
#include "ui_EpisodeCustomCell.h"

namespace farrowcast {

EpisodeCustomCell::EpisodeCustomCell(ScreenServices& services, QWidget* parent)
    : TableViewCell(QString::fromLatin1(kReuseIdentifier), parent),
      services_(services),
      ui_(std::make_unique<Ui::EpisodeCustomCell>()) {
  setObjectName(QStringLiteral("episodeCell"));
  ui_->setupUi(contentView());
  contentView()->setObjectName(QStringLiteral("contentView"));
  // The layout's connections: play and web open their screens through the list's segues, with the button
  // as the sender; the same press also runs the button's action.
  connect(ui_->playButton, &QToolButton::clicked, this, [this] {
    didPressPlay();
    // The segue runs after the log line, so the press is logged even when no list is set.
    fireSegue(SegueHandOver::kEpisodePlay.data(), ui_->playButton);
  });
  connect(ui_->webButton, &QToolButton::clicked, this, [this] {
    didPressWeb();
    fireSegue(SegueHandOver::kEpisodePage.data(), ui_->webButton);
  });
  connect(ui_->twitterButton, &QToolButton::clicked, this, &EpisodeCustomCell::didPressTweet);
  connect(ui_->facebookButton, &QToolButton::clicked, this, &EpisodeCustomCell::didPressFacebook);
}

EpisodeCustomCell::~EpisodeCustomCell() = default;

QLabel* EpisodeCustomCell::episodeLabel() const {
  return ui_->episodeLabel;
}
QLabel* EpisodeCustomCell::dateLabel() const {
  return ui_->dateLabel;
}
QToolButton* EpisodeCustomCell::webButton() const {
  return ui_->webButton;
}
QToolButton* EpisodeCustomCell::playButton() const {
  return ui_->playButton;
}
QToolButton* EpisodeCustomCell::twitterButton() const {
  return ui_->twitterButton;
}
QToolButton* EpisodeCustomCell::facebookButton() const {
  return ui_->facebookButton;
}

void EpisodeCustomCell::setParentViewController(MainTableViewController* controller) {
  mainTableViewController_ = controller;
}

QString EpisodeCustomCell::accessibleRowName() const {
  // Trimmed, so the accessible name drops the white space and line breaks that the feed's title
  // may carry.
  return ui_->episodeLabel->text().trimmed();
}

void EpisodeCustomCell::didPressPlay() {
  services_.log.write("Pressed play\n");
}

void EpisodeCustomCell::didPressWeb() {
  services_.log.write("Pressed web\n");
}

void EpisodeCustomCell::didPressTweet() {
  share(SocialServiceType::Twitter, "Pressed tweet\n");
}

void EpisodeCustomCell::didPressFacebook() {
  share(SocialServiceType::Facebook, "Pressed facebook\n");
}

void EpisodeCustomCell::noSocialConnection(const QString& serviceName) {
  auto* alert = new AlertView(tr("Could not connect to %1").arg(serviceName),
                              tr("Check your settings and try again"), tr("OK"), window());
  // Shown without waiting for a reply; the cell keeps no pointer to the alert.
  alert->show();
}

void EpisodeCustomCell::share(SocialServiceType service, std::string_view logLine) {
  // Logged before the availability check, so a press on a service that cannot be used still writes
  // its line.
  services_.log.write(logLine);
  if (!SocialComposeSheet::isAvailableForServiceType(service, services_.openService)) {
    // An unavailable service ends here with the alert, and no sheet is made.
    noSocialConnection(SocialComposeSheet::serviceName(service));
    return;
  }
  auto sheet = std::make_unique<SocialComposeSheet>(service, services_.openService,
                                                    QString::fromStdString(services_.showSiteAddress));
  // The text uses the title label as it reads at the press, which is whatever the list last put on
  // this reused cell.
  const std::string text =
      ShareText::compose(ui_->episodeLabel->text().toStdString(), services_.showSiteAddress);
  sheet->setInitialText(QString::fromStdString(text));
  if (mainTableViewController_) {
    // Ownership passes to the list through release. Without a list, the unique_ptr deletes the
    // sheet on return and nothing is shown.
    mainTableViewController_->presentViewController(sheet.release());
  }
}

void EpisodeCustomCell::fireSegue(const char* identifier, QObject* sender) {
  if (mainTableViewController_) {
    // The list's prepareForSegue reads the sender's tag to find the row.
    mainTableViewController_->performSegueWithIdentifier(QString::fromLatin1(identifier), sender);
  }
}

}  // namespace farrowcast
