/*
 * Checks the table view. It asks its data source only for rows that fit the viewport and reuses a
 * small pool of cells while scrolling. It also maps sections to rows, selects by mouse and keys,
 * asks for a refresh by keys or by a pull, places subviews in content coordinates, and reports a
 * scroll only when the offset moves. One CountingSource acts as both data source and delegate,
 * recording each configured index path, each selection and each scroll. Fixture wires it to a
 * frameless 300 by 400 table with 40-pixel rows, so exactly ten rows fit, and the tests compare
 * the recorded rows with expected ranges.
 */
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <set>

#include "ui/RefreshControl.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

using namespace farrowcast;

namespace {

constexpr int kRowHeight = 40;
// 400 / 40 = 10 whole rows at offset 0.
constexpr int kViewportHeight = 400;  // ten rows

// Rows named "Row N" (padded with blanks and a line end, as feed text comes); records every configuration.
class CountingSource final : public TableViewDataSource, public TableViewDelegate {
 public:
  // One section of 10000 rows unless a Fixture passes other counts.
  std::vector<int> rowsPerSection{10000};
  // Appended on each cellForRowAtIndexPath call, so duplicates show a row that was configured
  // twice.
  std::vector<IndexPath> configured;
  std::vector<IndexPath> selected;
  int cellsMade = 0;
  int scrolls = 0;

  int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(rowsPerSection.size()); }
  // Does no bounds check; the table must only ask for sections below rowsPerSection.size().
  int numberOfRowsInSection(TableView&, int section) override {
    return rowsPerSection[static_cast<std::size_t>(section)];
  }
  TableViewCell* cellForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override {
    configured.push_back(indexPath);
    // Returns a pooled cell, or a new one from the registered factory, which counts it in
    // cellsMade.
    TableViewCell* cell = table.dequeueReusableCellWithIdentifier("Cell", indexPath);
    // Leading blanks and a trailing line end, so the accessibility test proves the name is
    // trimmed: row 3 becomes "Row 0.3".
    cell->textLabel()->setText(QString("  Row %1.%2\n ").arg(indexPath.section).arg(indexPath.row));
    return cell;
  }
  void didSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) override {
    selected.push_back(indexPath);
  }
  void scrollViewDidScroll(TableView&) override { ++scrolls; }
};

struct Fixture {
  CountingSource source;
  TableView table;
  // NoFrame makes the viewport as tall as the widget, 400, which only_visible_rows_are_configured
  // checks.
  explicit Fixture(std::vector<int> rows = {10000}) {
    source.rowsPerSection = std::move(rows);
    // The factory captures this, so a Fixture has to stay where it was built while the table
    // lives.
    table.registerCellFactory("Cell", [this] {
      ++source.cellsMade;
      return std::make_unique<TableViewCell>("Cell");
    });
    table.setDataSource(&source);
    table.setDelegate(&source);
    table.setRowHeight(kRowHeight);
    table.setFrameShape(QFrame::NoFrame);
    table.resize(300, kViewportHeight);
    table.show();
  }
  // Rows configured from entry from onward; the set drops duplicates and ignores the section.
  std::set<int> configuredRows(std::size_t from = 0) const {
    std::set<int> rows;
    for (std::size_t i = from; i < source.configured.size(); ++i) {
      rows.insert(source.configured[i].row);
    }
    return rows;
  }
  QPoint centreOfRow(int row) const {
    // Content y of the row's centre minus the offset gives viewport y; for example row 2 at offset
    // 0 gives 2 * 40 + 20 = 100.
    return QPoint(150, row * kRowHeight + kRowHeight / 2 - table.contentOffset().y());
  }
};

// Counts the hide events of the objects it watches.
class HideCounter final : public QObject {
 public:
  explicit HideCounter(int& hides) : hides_(hides) {}
  bool eventFilter(QObject*, QEvent* event) override {
    // Counts only Hide events; returning false lets every event go on as usual.
    hides_ += event->type() == QEvent::Hide ? 1 : 0;
    return false;
  }

 private:
  int& hides_;
};

// Inclusive at both ends: range(0, 9) holds ten rows.
std::set<int> range(int first, int last) {
  std::set<int> rows;
  for (int row = first; row <= last; ++row) {
    rows.insert(row);
  }
  return rows;
}

}  // namespace

class TableViewTest final : public QObject {
  Q_OBJECT

 private slots:
  void only_visible_rows_are_configured() {
    Fixture f;
    QCOMPARE(f.table.viewport()->height(), kViewportHeight);
    // Rows 0 to 9 are each configured exactly once, and no row outside the viewport is.
    QCOMPARE(f.configuredRows(), range(0, 9));
    QCOMPARE(f.source.configured.size(), std::size_t(10));
    QCOMPARE(f.table.indexPathsForVisibleRows().size(), std::size_t(10));
  }

  void scrolling_configures_only_rows_that_come_into_view_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("firstNew");
    QTest::addColumn<int>("lastNew");
    // Five rows down shows rows 5 to 14, of which 10 to 14 are new. Half a row down leaves row 10
    // partly visible, adding only that row. A jump to row 5000 configures 5000 to 5009 and none of
    // the rows skipped over.
    QTest::newRow("five_rows_down") << 5 * kRowHeight << 10 << 14;
    QTest::newRow("half_a_row_down_shows_one_more") << kRowHeight / 2 << 10 << 10;
    QTest::newRow("far_away_configures_that_page_only") << 5000 * kRowHeight << 5000 << 5009;
  }
  void scrolling_configures_only_rows_that_come_into_view() {
    QFETCH(int, offset);
    QFETCH(int, firstNew);
    QFETCH(int, lastNew);
    Fixture f;
    const std::size_t before = f.source.configured.size();
    f.table.setContentOffset(QPoint(0, offset));
    QCOMPARE(f.configuredRows(before), range(firstNew, lastNew));
    // The count equals the range size, so no new row was configured twice.
    QCOMPARE(f.source.configured.size() - before, std::size_t(lastNew - firstNew + 1));
  }

  void scrolling_end_to_end_keeps_the_pool_to_the_viewport() {
    Fixture f;
    QScrollBar* bar = f.table.verticalScrollBar();
    // Steps of 7 * 40 / 3 = 93 pixels under integer division, not a whole number of rows, so most
    // stops leave a row partly visible.
    for (int value = 0; value <= bar->maximum(); value += 7 * kRowHeight / 3) {
      bar->setValue(value);
    }
    bar->setValue(bar->maximum());
    // Ten full rows plus one partly visible row need at most 11 cells, however far the table
    // scrolls.
    QVERIFY2(f.source.cellsMade <= 11, qPrintable(QString::number(f.source.cellsMade)));
    // Every row configured exactly once on the way down.
    QCOMPARE(f.source.configured.size(), std::size_t(10000));
    QCOMPARE(f.configuredRows(), range(0, 9999));
  }

  // Cells a layout does not use are hidden; a cell that leaves one end is handed to the row entering at the
  // other without being hidden and shown again (which would lay it out anew).
  void only_cells_of_visible_rows_show_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("rowsAfterReload");
    QTest::addColumn<int>("hiddenCells");
    QTest::newRow("one_row_step_hides_nothing") << kRowHeight << -1 << 0;
    QTest::newRow("half_row_step_shows_one_more") << kRowHeight / 2 << -1 << 0;
    // Shrinking to three rows hides the seven cells no longer used; shrinking to none hides all
    // ten.
    QTest::newRow("reload_to_three_rows_hides_the_rest") << 0 << 3 << 7;
    QTest::newRow("reload_to_none_hides_all") << 0 << 0 << 10;
  }
  void only_cells_of_visible_rows_show() {
    QFETCH(int, offset);
    QFETCH(int, rowsAfterReload);
    QFETCH(int, hiddenCells);
    Fixture f;
    int hides = 0;
    // The cells made by the first layout, watched from before any scroll or reload.
    const QList<TableViewCell*> cells = f.table.viewport()->findChildren<TableViewCell*>();
    HideCounter counter(hides);
    for (TableViewCell* cell : cells) {
      cell->installEventFilter(&counter);
    }
    f.table.setContentOffset(QPoint(0, offset));
    if (rowsAfterReload >= 0) {
      f.source.rowsPerSection = {rowsAfterReload};
      f.table.reloadData();
    }
    QCOMPARE(hides, hiddenCells);
    int shown = 0;
    for (TableViewCell* cell : f.table.viewport()->findChildren<TableViewCell*>()) {
      shown += cell->isHidden() ? 0 : 1;
    }
    // Every cell that is not hidden belongs to a visible row, and every visible row has one.
    QCOMPARE(static_cast<std::size_t>(shown), f.table.indexPathsForVisibleRows().size());
  }

  void rows_are_named_by_their_trimmed_text() {
    Fixture f;
    // Returns a cell only for a row on display; after scrolling row 3 away the same call gives
    // null.
    TableViewCell* cell = f.table.cellForRowAtIndexPath({0, 3});
    QVERIFY(cell != nullptr);
    QCOMPARE(cell->accessibleName(), QString("Row 0.3"));
    f.table.setContentOffset(QPoint(0, 100 * kRowHeight));
    QVERIFY(f.table.cellForRowAtIndexPath({0, 3}) == nullptr);
    QCOMPARE(f.table.cellForRowAtIndexPath({0, 103})->accessibleName(), QString("Row 0.103"));
  }

  void sections_map_to_their_rows() {
    // Sections of 2, 0 and 3 rows: the empty section adds no rows, so the third row on screen,
    // centreOfRow(2), is section 2 row 0.
    Fixture f({2, 0, 3});
    QCOMPARE(f.table.numberOfSections(), 3);
    QCOMPARE(f.table.numberOfRowsInSection(1), 0);
    QCOMPARE(f.source.configured, (std::vector<IndexPath>{{0, 0}, {0, 1}, {2, 0}, {2, 1}, {2, 2}}));
    QTest::mouseClick(f.table.viewport(), Qt::LeftButton, {}, f.centreOfRow(2));
    QCOMPARE(f.table.indexPathForSelectedRow(), std::optional<IndexPath>(IndexPath{2, 0}));
  }

  void click_selects_and_opens_the_row() {
    Fixture f;
    // A click on the label inside a cell still selects its row and reports it to the delegate.
    QTest::mouseClick(f.table.cellForRowAtIndexPath({0, 4})->textLabel(), Qt::LeftButton);
    QCOMPARE(f.table.indexPathForSelectedRow(), std::optional<IndexPath>(IndexPath{0, 4}));
    QCOMPARE(f.source.selected, (std::vector<IndexPath>{{0, 4}}));
    QVERIFY(f.table.cellForRowAtIndexPath({0, 4})->isSelected());
  }

  void keys_move_the_selection_and_enter_opens_it() {
    Fixture f;
    f.table.setFocus();
    // With nothing selected, the first Down selects row 0; Down, Down, Up then ends on row 1.
    // Arrow keys do not call didSelect, only Return does.
    QTest::keyClick(&f.table, Qt::Key_Down);
    QCOMPARE(f.table.indexPathForSelectedRow()->row, 0);
    QTest::keyClick(&f.table, Qt::Key_Down);
    QTest::keyClick(&f.table, Qt::Key_Down);
    QTest::keyClick(&f.table, Qt::Key_Up);
    QCOMPARE(f.table.indexPathForSelectedRow()->row, 1);
    QVERIFY(f.source.selected.empty());
    QTest::keyClick(&f.table, Qt::Key_Return);
    QCOMPARE(f.source.selected, (std::vector<IndexPath>{{0, 1}}));

    // End selects the last row and scrolls it into view, so its cell exists and shows as selected.
    QTest::keyClick(&f.table, Qt::Key_End);
    QCOMPARE(f.table.indexPathForSelectedRow()->row, 9999);
    QVERIFY(f.table.cellForRowAtIndexPath({0, 9999}) != nullptr);
    QVERIFY(f.table.cellForRowAtIndexPath({0, 9999})->isSelected());
    QTest::keyClick(&f.table, Qt::Key_Home);
    // Up at row 0 stays at row 0.
    QTest::keyClick(&f.table, Qt::Key_Up);
    QCOMPARE(f.table.indexPathForSelectedRow()->row, 0);
  }

  void reload_asks_again_and_drops_a_selection_past_the_end() {
    Fixture f;
    // Row 5 is selected, then the source shrinks to three rows: the reload asks for rows 0 to 2
    // again, drops the selection now past the end and resets the offset to 0.
    f.table.selectRowAtIndexPath(IndexPath{0, 5});
    f.source.rowsPerSection = {3};
    f.source.configured.clear();
    f.table.reloadData();
    QCOMPARE(f.configuredRows(), range(0, 2));
    QVERIFY(!f.table.indexPathForSelectedRow());
    QCOMPARE(f.table.contentOffset(), QPoint(0, 0));
  }

  void refresh_is_asked_for_by_keys_and_by_a_pull_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("asks");
    QTest::newRow("f5_asks") << "F5" << true;
    QTest::newRow("ctrl_r_asks") << "Ctrl+R" << true;
    QTest::newRow("pull_past_the_top_asks") << "pull 200" << true;
    // A 60-pixel pull is too short to ask for a refresh, and dragging up just scrolls the content.
    QTest::newRow("short_pull_does_not_ask") << "pull 60" << false;
    QTest::newRow("drag_up_does_not_ask") << "pull -200" << false;
  }
  void refresh_is_asked_for_by_keys_and_by_a_pull() {
    QFETCH(QString, how);
    QFETCH(bool, asks);
    Fixture f;
    auto* control = new RefreshControl;
    f.table.setRefreshControl(control);
    QSignalSpy action(control, &RefreshControl::valueChanged);
    if (how.startsWith("pull")) {
      // The signed distance after the space; a positive value drags down past the top.
      const int distance = how.section(' ', 1).toInt();
      QWidget* viewport = f.table.viewport();
      const QPoint start(150, 200);
      QTest::mousePress(viewport, Qt::LeftButton, {}, start);
      for (int step = 1; step <= 10; ++step) {
        // Ten moves sent by hand, so that each one carries the left button as held.
        QMouseEvent move(QEvent::MouseMove, start + QPoint(0, distance * step / 10),
                         viewport->mapToGlobal(start + QPoint(0, distance * step / 10)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        if (distance > 0) {
          // While pulling down, the offset never goes below the top, only to zero or above it.
          QVERIFY(f.table.contentOffset().y() <= 0);
        }
      }
      QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(0, distance));
      QVERIFY(f.source.selected.empty());  // a drag is no click
      if (distance > 0) {
        // After the release the content returns to offset 0.
        QCOMPARE(f.table.contentOffset(), QPoint(0, 0));
      }
    } else {
      // The window is made active and focused so that the key sequence reaches the table.
      f.table.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&f.table));
      f.table.setFocus();
      QTest::keySequence(&f.table, QKeySequence(how));
    }
    QCOMPARE(action.size(), asks ? 1 : 0);
    // A refresh that was asked for leaves the control refreshing and visible until endRefreshing
    // hides it; one that was not asked for leaves it hidden.
    QCOMPARE(control->isRefreshing(), asks);
    QCOMPARE(control->isVisible(), asks);
    control->endRefreshing();
    QVERIFY(!control->isVisible());
  }

  void subviews_ride_in_content_coordinates() {
    Fixture f;
    auto* banner = new QLabel("banner");
    f.table.addSubview(banner);
    // The frame is in content coordinates; at offset 0 it matches the widget geometry.
    f.table.setSubviewFrame(banner, QRect(0, 500, 300, 50));
    QCOMPARE(banner->geometry(), QRect(0, 500, 300, 50));
    const int scrollsBefore = f.source.scrolls;
    f.table.setContentOffset(QPoint(0, 200));
    QCOMPARE(f.table.contentOffset(), QPoint(0, 200));
    // At offset 200 the banner at content y 500 appears at viewport y 300, while subviewFrame
    // still reports the content frame.
    QCOMPARE(banner->geometry(), QRect(0, 300, 300, 50));
    QCOMPARE(f.table.subviewFrame(banner), QRect(0, 500, 300, 50));
    QVERIFY(f.source.scrolls > scrollsBefore);
    // 10000 rows * 40 = 400000 pixels of content height.
    QCOMPARE(f.table.contentSize(), QSize(300, 10000 * kRowHeight));
    // Drawn above the rows it covers.
    QCOMPARE(f.table.viewport()->childAt(150, 320), banner);
  }

  // A scroll is a change of the content offset, and only that: relayouts that leave the offset where it
  // was tell the delegate nothing.
  void only_a_moved_offset_is_a_scroll_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("scrolls");
    QTest::newRow("reload_is_no_scroll") << "reload" << 0;
    QTest::newRow("resize_is_no_scroll") << "resize" << 0;
    QTest::newRow("new_row_height_is_no_scroll") << "rowHeight" << 0;
    QTest::newRow("same_offset_again_is_no_scroll") << "sameOffset" << 0;
    QTest::newRow("moved_offset_is_one_scroll") << "moveOffset" << 1;
    QTest::newRow("pull_past_the_top_is_one_scroll") << "pull" << 1;
    QTest::newRow("scroll_bar_is_one_scroll") << "scrollBar" << 1;
    QTest::newRow("shrinking_content_moves_the_offset_once") << "shrink" << 1;
  }
  void only_a_moved_offset_is_a_scroll() {
    QFETCH(QString, change);
    QFETCH(int, scrolls);
    Fixture f;
    // Starting at 400 leaves room to move in both directions and to be clamped by the shrink.
    f.table.setContentOffset(QPoint(0, 400));
    const int before = f.source.scrolls;
    if (change == "reload") {
      f.table.reloadData();
    } else if (change == "resize") {
      f.table.resize(320, kViewportHeight + 100);
    } else if (change == "rowHeight") {
      f.table.setRowHeight(kRowHeight + 10);
    } else if (change == "sameOffset") {
      f.table.setContentOffset(QPoint(0, 400));
    } else if (change == "moveOffset") {
      f.table.setContentOffset(QPoint(0, 600));
    } else if (change == "pull") {
      // A negative offset, a pull past the top, is also a move and counts as one scroll.
      f.table.setContentOffset(QPoint(0, -30));
    } else if (change == "scrollBar") {
      f.table.verticalScrollBar()->setValue(800);
    } else if (change == "shrink") {
      f.source.rowsPerSection = {12};  // two rows more than fit: the offset can be 80 at most
      f.table.reloadData();
      // 12 * 40 = 480 pixels of content less the 400-pixel viewport gives a maximum offset of 80,
      // so 400 is clamped to 80 in a single scroll.
      QCOMPARE(f.table.contentOffset(), QPoint(0, 2 * kRowHeight));
    }
    QCOMPARE(f.source.scrolls - before, scrolls);
  }

  void offset_is_kept_inside_the_content() {
    Fixture f({5});
    f.table.setContentOffset(QPoint(0, 1000));
    // 5 * 40 = 200 pixels of content fits in 400, so the largest offset is 0.
    QCOMPARE(f.table.contentOffset(), QPoint(0, 0));  // five rows fit: nothing to scroll
  }
};

QTEST_MAIN(TableViewTest)
#include "TableViewTest.moc"
