#pragma once

#include <QFont>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "feed/DateConverter.h"
#include "screens/EpisodeRecords.h"
#include "screens/EpisodeRow.h"
#include "screens/ListFace.h"
#include "ui/TableViewController.h"

namespace farrowcast {

class ListBanner;
class MailComposeSheet;
enum class MailComposeResult;
struct ScreenServices;

// The episode list: one section, one row per record of the feed, read once when the view loads (the list
// is full when first shown). Rows open the player, the episode's page or its description through the
// segues "episodePlay", "episodePage" and "episodeDesc".
class MainTableViewController : public TableViewController {
  Q_OBJECT

 public:
  explicit MainTableViewController(ScreenServices& services, QWidget* parent = nullptr);
  ~MainTableViewController() override;

  const EpisodeRecords& feeds() const { return feeds_; }
  ScreenServices& services() const { return services_; }

  int numberOfSectionsInTableView(TableView& tableView) override;
  int numberOfRowsInSection(TableView& tableView, int section) override;
  TableViewCell* cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
  void scrollViewDidScroll(TableView& tableView) override;
  void prepareForSegue(StoryboardSegue& segue, QObject* sender) override;

  // The banner the load set up; none when the app gives no ad source.
  ListBanner* banner() const { return banner_.get(); }
  // The "CFBundleVersion" entry, unchanged.
  std::optional<std::string> getAppVersionNumber() const;
  // Dismisses the composer whatever the result.
  void mailComposeControllerDidFinishWithResult(MailComposeSheet* controller, MailComposeResult result);

 public slots:
  // The refresh control's action: shows the same records again; the feed is not read again.
  void didFinishRefresh();
  void aboutPressed();
  void emailPressed();

 protected:
  void viewDidLoad() override;

 private:
  void setUpBanner();
  void addAboutAndMailButtons();
  void logFonts();
  void readFeed();

  // The fonts asked for by name, looked up once per size: the installed fonts do not change under a list.
  std::optional<QFont> fontWithName(const EpisodeRow::Face& face);

  ScreenServices& services_;
  EpisodeRecords feeds_;
  std::vector<std::pair<EpisodeRow::Face, std::optional<QFont>>> fonts_;
  // The show's own face when the desktop has it, else the face shipped in its stead.
  const char* labelFace_ = ListFace::kStandInFaceName;
  DateConverter dateConverter_;
  std::unique_ptr<ListBanner> banner_;
};

}  // namespace farrowcast
