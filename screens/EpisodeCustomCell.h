#pragma once

#include <QPointer>
#include <memory>

#include "ui/SocialComposeSheet.h"
#include "ui/TableViewCell.h"

class QLabel;
class QToolButton;

namespace Ui {
class EpisodeCustomCell;
}

namespace farrowcast {

class MainTableViewController;
struct ScreenServices;

// A row of the episode list: the title and date, and the play, web page and two share buttons. The list
// sets the labels and the buttons' tags each time it gives the cell a row; the cell shares what its title
// label shows at the moment of the press.
class EpisodeCustomCell final : public TableViewCell {
  Q_OBJECT

 public:
  static constexpr const char* kReuseIdentifier = "EpisodeCell";

  explicit EpisodeCustomCell(ScreenServices& services, QWidget* parent = nullptr);
  ~EpisodeCustomCell() override;

  QLabel* episodeLabel() const;
  QLabel* dateLabel() const;
  QToolButton* webButton() const;
  QToolButton* playButton() const;
  QToolButton* twitterButton() const;
  QToolButton* facebookButton() const;

  // The list that shows this cell and presents its composers; replaces any earlier one.
  void setParentViewController(MainTableViewController* controller);

  QString accessibleRowName() const override;

 public slots:
  void didPressPlay();
  void didPressWeb();
  void didPressTweet();
  void didPressFacebook();
  // The alert for a service that cannot be used, named serviceName.
  void noSocialConnection(const QString& serviceName);

 private:
  void share(SocialServiceType service, std::string_view logLine);
  void fireSegue(const char* identifier, QObject* sender);

  ScreenServices& services_;
  std::unique_ptr<Ui::EpisodeCustomCell> ui_;
  QPointer<MainTableViewController> mainTableViewController_;
};

}  // namespace farrowcast
