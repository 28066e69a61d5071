#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ui/IndexPath.h"

namespace farrowcast {

class RefreshControl;
class TableViewCell;
class TableViewDataSource;
class TableViewDelegate;

// A virtualised list of fixed-height rows. Only the rows in view have cells: a row that scrolls into view
// is configured once by the data source, with a cell it takes from a pool of cells that scrolled out, so
// the pool stays about as large as the viewport holds. Like a scroll view it keeps a content coordinate
// system: subviews added with addSubview live in content coordinates and are drawn at y − offset, and every
// change of the content offset tells the delegate scrollViewDidScroll (once; reloads, resizes and new row
// heights that leave the offset where it was do not).
//
// Keyboard: Up/Down/Page Up/Page Down/Home/End move the selection, Enter opens the selected row (as a click
// on it does); F5 and Ctrl+R ask for a refresh, as dragging the list down past its top does.
class TableView final : public QAbstractScrollArea {
  Q_OBJECT

 public:
  using CellFactory = std::function<std::unique_ptr<TableViewCell>()>;

  explicit TableView(QWidget* parent = nullptr);
  ~TableView() override;

  // Neither is owned.
  void setDataSource(TableViewDataSource* dataSource);
  void setDelegate(TableViewDelegate* delegate);

  void registerCellFactory(const QString& identifier, CellFactory factory);
  // A cell for the row being configured: a pooled one when there is one, else a new one from the factory
  // registered for identifier (null when none is registered).
  TableViewCell* dequeueReusableCellWithIdentifier(const QString& identifier, const IndexPath& indexPath);

  // Asks the data source again for the rows and reconfigures the rows in view.
  void reloadData();
  int numberOfSections() const { return static_cast<int>(sectionStarts_.size()); }
  int numberOfRowsInSection(int section) const;

  std::optional<IndexPath> indexPathForSelectedRow() const;
  void selectRowAtIndexPath(const std::optional<IndexPath>& indexPath);
  void scrollToRowAtIndexPath(const IndexPath& indexPath);
  // The cell showing the row, when the row is in view.
  TableViewCell* cellForRowAtIndexPath(const IndexPath& indexPath) const;
  std::vector<IndexPath> indexPathsForVisibleRows() const;
  std::optional<IndexPath> indexPathForRowAtPoint(const QPoint& viewportPoint) const;

  void setRowHeight(int height);
  int rowHeight() const { return rowHeight_; }

  // Content coordinates: y grows down from the first row's top; negative while pulled past the top.
  QPoint contentOffset() const;
  void setContentOffset(const QPoint& offset);
  QSize contentSize() const;

  // Takes the widget into the list's content; it is drawn at its frame minus the content offset, above the
  // rows.
  void addSubview(QWidget* view);
  void setSubviewFrame(QWidget* view, const QRect& contentFrame);
  QRect subviewFrame(QWidget* view) const;

  // Takes the control; it shows at the top of the list while refreshing.
  void setRefreshControl(RefreshControl* control);
  RefreshControl* refreshControl() const { return refreshControl_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct Subview {
    QPointer<QWidget> view;
    QRect frame;
  };

  int rowCount() const { return totalRows_; }
  int flatRow(const IndexPath& indexPath) const;
  IndexPath indexPathOfFlatRow(int row) const;
  void ensureLoaded();
  void countRows();
  void updateScrollRange();
  void layoutContent();
  void recycle(int row);
  void hidePooledCells();
  void offsetChanged();
  void moveSelection(int toRow);
  void activateSelection();
  void requestRefresh();

  TableViewDataSource* dataSource_ = nullptr;
  TableViewDelegate* delegate_ = nullptr;
  std::map<QString, CellFactory> factories_;
  std::map<QString, std::vector<TableViewCell*>> pool_;
  std::map<int, TableViewCell*> visible_;
  std::vector<int> sectionStarts_;
  int totalRows_ = 0;
  bool loaded_ = false;
  int rowHeight_ = 44;
  int selectedRow_ = -1;
  std::vector<Subview> subviews_;
  RefreshControl* refreshControl_ = nullptr;
  // How far the content is pulled down past its top, in pixels.
  int pull_ = 0;
  // The offset the delegate last heard of.
  QPoint reportedOffset_;
  std::optional<QPoint> pressedAt_;
  int pressedValue_ = 0;
  bool dragged_ = false;
};

}  // namespace farrowcast
