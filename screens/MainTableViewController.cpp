/*
 * Runs the episode list. viewDidLoad sets up the banner, the label face, the font log,
 * pull-to-refresh, the bar colours and the about and mail buttons, then reads the whole feed
 * before it returns. Records are kept in compact form in feeds_. Each row is built from a copy of
 * one record through EpisodeRow, with each font looked up once per face and cached in fonts_.
 * Segues from a cell's button or a row selection pass through prepareForSegue, which picks what to
 * hand over from the sender's tag, the selected row and feeds_.
 */
#include "screens/MainTableViewController.h"

#include <QLabel>
#include <QToolButton>
#include <cstdint>
#include <utility>

#include "feed/FeedDownload.h"
#include "feed/FeedReader.h"
#include "platform/Log.h"
#include "screens/EpisodeCustomCell.h"
#include "screens/EpisodeRow.h"
#include "screens/ListBanner.h"
#include "screens/ListFace.h"
#include "screens/ScreenServices.h"
#include "screens/SegueHandOver.h"
#include "screens/SegueHandOverReceiver.h"
#include "ui/DeviceIdiom.h"
#include "ui/FontBook.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Palette.h"
#include "ui/RefreshControl.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"
#include "ui/ViewTag.h"

namespace farrowcast {

namespace {

constexpr int kPadRowHeight = 104;
constexpr int kPhoneRowHeight = 80;

bool isPad() {
  return DeviceIdiom::current() == UserInterfaceIdiom::Pad;
}

// A list of font names as the log shows it: "(A, B)".
std::string fontList(const QStringList& names) {
  return (u'(' + names.join(QStringLiteral(", ")) + u')').toStdString();
}

}  // namespace

MainTableViewController::MainTableViewController(ScreenServices& services, QWidget* parent)
    : TableViewController(parent), services_(services) {
  setWindowTitle(tr("Episodes"));
  tableView()->setAccessibleName(tr("Episodes"));
  // Cells of this identifier are made with the shared services, so that each cell can log and
  // share.
  tableView()->registerCellFactory(QString::fromLatin1(EpisodeCustomCell::kReuseIdentifier),
                                   [this] { return std::make_unique<EpisodeCustomCell>(services_); });
  // Set once, at construction: 104 on a pad and 80 otherwise.
  tableView()->setRowHeight(isPad() ? kPadRowHeight : kPhoneRowHeight);
  setViewBackgroundColor(*tableView()->viewport(), Qt::black);
}

MainTableViewController::~MainTableViewController() = default;

void MainTableViewController::viewDidLoad() {
  TableViewController::viewDidLoad();
  setUpBanner();
  // Chosen once per load, before any row is built; faceName returns one of ListFace's constant
  // names, which the rows' faces refer to.
  labelFace_ = ListFace::faceName();
  logFonts();

  auto* refresh = new RefreshControl;
  connect(refresh, &RefreshControl::valueChanged, this, &MainTableViewController::didFinishRefresh);
  setRefreshControl(refresh);

  if (NavigationController* navigation = navigationController()) {
    navigation->navigationBar()->setBackgroundColor(Qt::black);
  }
  addAboutAndMailButtons();
  if (TabBarController* tabs = tabBarController()) {
    tabs->tabBar()->setTintColor(QColor::fromRgbF(0, 0.62f, 0.93f, 1));
  }
  if (TabBarController* tabs = tabBarController()) {
    tabs->tabBar()->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 1));
  }
  readFeed();
}

void MainTableViewController::logFonts() {
  for (const QString& family : FontBook::familyNames()) {
    // One line per family, listing every face in it, before the line for the labels' family.
    services_.log.write(fontList(FontBook::fontNamesForFamilyName(family)));
  }
  // Under the show's font file name: the faces of the family the labels are set in.
  services_.log.write(std::string(ListFace::kFileName) + ": " +
                      fontList(FontBook::fontNamesForFamilyName(ListFace::loggedFamily())));
}

void MainTableViewController::readFeed() {
  // Emptied first, so the reloads the reader triggers during the read show no rows; the records
  // move in only after the read ends.
  feeds_ = {};
  FeedReader reader([this] { tableView()->reloadData(); });
  FeedDownloadLimits limits;
  limits.cacheFolder = services_.feedCacheFolder;
  // The records the reader has settled move into the list's compact form as the feed arrives, so that the
  // reader's own (a string for every text) never pile up for a whole feed.
  EpisodeRecords read;
  const FeedDownload::Progress& shown = services_.firstReadProgress;
  // Runs as bytes arrive. It moves the settled records out of the reader, then lets the read go on
  // unless the first-read progress hook is set and returns false.
  FeedDownload(limits).read(services_.feedAddress, reader, [&](std::uint64_t bytesRead) {
    read.append(reader.takeSettled());
    return !shown || shown(bytesRead);
  });
  // Also after a document that broke off: the records read so far show.
  read.append(reader.feeds());
  feeds_ = std::move(read);
  tableView()->reloadData();
}

int MainTableViewController::numberOfSectionsInTableView(TableView&) {
  return 1;
}

int MainTableViewController::numberOfRowsInSection(TableView&, int) {
  return static_cast<int>(feeds_.size());
}

TableViewCell* MainTableViewController::cellForRowAtIndexPath(TableView& table, const IndexPath& indexPath) {
  auto* cell = qobject_cast<EpisodeCustomCell*>(table.dequeueReusableCellWithIdentifier(
      QString::fromLatin1(EpisodeCustomCell::kReuseIdentifier), indexPath));
  // A null or foreign cell, or a row outside feeds_, is returned without being configured.
  if (cell == nullptr || indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= feeds_.size()) {
    return cell;
  }
  // Held as a local copy because the row refers to its title until the title label is set below.
  const Episode record = feeds_[static_cast<std::size_t>(indexPath.row)];
  const EpisodeRow row = EpisodeRow::forRecord(record, indexPath.row, isPad(), labelFace_, dateConverter_);

  if (const auto font = fontWithName(row.textLabelFace)) {
    cell->textLabel()->setFont(*font);
  }
  setViewBackgroundColor(*cell->contentView(), Qt::black);
  // Every configured row writes its date to the log, or "(null)" when the date does not convert.
  services_.log.write(row.logLine());
  // Set on every configuration, so a reused cell always presents through this list.
  cell->setParentViewController(this);
  // The tags carry the row to prepareForSegue; the Facebook button's tag keeps whatever it had.
  setViewTag(*cell->webButton(), row.tag);
  setViewTag(*cell->playButton(), row.tag);
  setViewTag(*cell->twitterButton(), row.tag);
  cell->episodeLabel()->setText(
      QString::fromUtf8(row.episodeLabel.data(), static_cast<qsizetype>(row.episodeLabel.size())));
  // Looked up once for both labels; a missing face leaves both labels with their current fonts.
  const auto labelFont = fontWithName(row.labelFace);
  if (labelFont) {
    cell->episodeLabel()->setFont(*labelFont);
  }
  // An empty text when the date does not convert, so a reused cell drops its earlier date.
  cell->dateLabel()->setText(row.dateLabel ? QString::fromStdString(*row.dateLabel) : QString());
  if (labelFont) {
    cell->dateLabel()->setFont(*labelFont);
  }
  return cell;
}

std::optional<QFont> MainTableViewController::fontWithName(const EpisodeRow::Face& face) {
  // fonts_ gains one entry per distinct face asked for, misses included, so FontBook is asked for
  // each face once.
  for (const auto& [key, font] : fonts_) {
    if (key == face) {
      return font;
    }
  }
  // A face that FontBook lacks is stored as empty too, so it is never asked for again.
  fonts_.emplace_back(
      face,
      FontBook::fontWithName(QString::fromLatin1(face.name.data(), static_cast<qsizetype>(face.name.size())),
                             face.pointSize));
  return fonts_.back().second;
}

void MainTableViewController::didSelectRowAtIndexPath(TableView& table, const IndexPath&) {
  // Any selection performs the description segue with the table as sender; prepareForSegue takes
  // the row from the selection.
  performSegueWithIdentifier(QString::fromLatin1(SegueHandOver::kEpisodeDesc.data()), &table);
}

void MainTableViewController::prepareForSegue(StoryboardSegue& segue, QObject* sender) {
  const std::optional<IndexPath> selected = tableView()->indexPathForSelectedRow();
  // choose decides from the segue, the sender's tag and the selected row; when it returns nothing,
  // the destination is left untouched.
  const auto handOver =
      SegueHandOver::choose(segue.identifier.toStdString(), viewTag(sender),
                            selected ? std::optional<int>(selected->row) : std::nullopt, feeds_);
  if (!handOver) {
    return;
  }
  // A destination that takes no hand-over gets nothing.
  if (auto* receiver = qobject_cast<SegueHandOverReceiver*>(segue.destination)) {
    receiver->receiveHandOver(*handOver);
  }
}

void MainTableViewController::didFinishRefresh() {
  services_.log.write("Did finish refresh\n");
  // Reloads only the rows already held; the feed is not read again.
  tableView()->reloadData();
  if (RefreshControl* control = refreshControl()) {
    control->endRefreshing();
  }
}

}  // namespace farrowcast
