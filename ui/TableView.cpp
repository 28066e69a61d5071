/*
 * Turns a data source's sections into one run of flat rows and shows only the rows in view.
 * countRows records each section's first flat row, and flatRow and indexPathOfFlatRow convert
 * between the two numberings. The content offset is the scroll bar's value minus the pull past the
 * top. Every move of that offset goes through offsetChanged to layoutContent, which pools the
 * cells of rows that left the view, per reuse identifier, and asks the data source for cells for
 * rows that entered. Rows are first counted on the first layout after the list shows, or on
 * reloadData.
 */
#include "ui/TableView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>
#include <algorithm>

#include "ui/RefreshControl.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

namespace farrowcast {

namespace {
// How far the list must be pulled past its top (after the pull's damping) to ask for a refresh.
constexpr int kRefreshPull = 60;
}  // namespace

TableView::TableView(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("tableView"));
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
    auto* shortcut = new QShortcut(keys, this);
    // F5 and Ctrl+R reach the list only while focus is inside it; StrongFocus lets both clicks and
    // Tab give it that focus.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &TableView::requestRefresh);
  }
}

TableView::~TableView() = default;

void TableView::setDataSource(TableViewDataSource* dataSource) {
  dataSource_ = dataSource;
}

void TableView::setDelegate(TableViewDelegate* delegate) {
  delegate_ = delegate;
}

void TableView::registerCellFactory(const QString& identifier, CellFactory factory) {
  factories_[identifier] = std::move(factory);
}

TableViewCell* TableView::dequeueReusableCellWithIdentifier(const QString& identifier, const IndexPath&) {
  // Pools are kept per identifier and used last in, first out. A pooled cell may still be shown at
  // its old place until hidePooledCells runs at the end of the layout.
  std::vector<TableViewCell*>& pooled = pool_[identifier];
  if (!pooled.empty()) {
    TableViewCell* cell = pooled.back();
    pooled.pop_back();
    return cell;
  }
  const auto found = factories_.find(identifier);
  if (found == factories_.end() || !found->second) {
    return nullptr;
  }
  std::unique_ptr<TableViewCell> made = found->second();
  if (!made) {
    return nullptr;
  }
  // Parenting hands the cell's ownership to Qt, hence the release. Without a factory, or when the
  // factory returns null, the caller gets null.
  made->setParent(viewport());  // the viewport owns every cell from here
  return made.release();
}

void TableView::reloadData() {
  loaded_ = true;
  countRows();
  // recycle erases each entry it is given, so this loop ends. Emptying the view makes the next
  // layout ask the data source again for every row in view, including rows whose cells were
  // already shown.
  while (!visible_.empty()) {
    recycle(visible_.begin()->first);
  }
  // A selection past the new last row is dropped, not moved. A selection still in range stays on
  // the same flat row.
  if (selectedRow_ >= totalRows_) {
    selectedRow_ = -1;
  }
  updateScrollRange();
  offsetChanged();
}

int TableView::numberOfRowsInSection(int section) const {
  if (section < 0 || section >= numberOfSections()) {
    return 0;
  }
  // With rows {3, 0, 2} the starts are {0, 3, 3} and the total is 5. Section 1 gives 3 − 3 = 0,
  // and the last section, which has no next start, gives 5 − 3 = 2.
  const std::size_t next = static_cast<std::size_t>(section) + 1;
  const int end = next < sectionStarts_.size() ? sectionStarts_[next] : totalRows_;
  return end - sectionStarts_[static_cast<std::size_t>(section)];
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selectedRow_ < 0) {
    return std::nullopt;
  }
  return indexPathOfFlatRow(selectedRow_);
}

void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& indexPath) {
  moveSelection(indexPath ? flatRow(*indexPath) : -1);
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath) {
  const int row = flatRow(indexPath);
  if (row < 0) {
    return;
  }
  QScrollBar* bar = verticalScrollBar();
  // Scrolls only as far as needed. With 44 px rows, row 10 has top 440. In a 200 px view at value
  // 100, its bottom at 484 is past 300, so the value becomes 284 and the row sits at the bottom
  // edge.
  const int top = row * rowHeight_;
  if (top < bar->value()) {
    bar->setValue(top);
  } else if (top + rowHeight_ > bar->value() + viewport()->height()) {
    bar->setValue(top + rowHeight_ - viewport()->height());
  }
}

TableViewCell* TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const {
  const auto found = visible_.find(flatRow(indexPath));
  return found != visible_.end() ? found->second : nullptr;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> rows;
  rows.reserve(visible_.size());
  for (const auto& [row, cell] : visible_) {
    rows.push_back(indexPathOfFlatRow(row));
  }
  return rows;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(const QPoint& viewportPoint) const {
  // Viewport y plus the content offset gives content y. A point in the area pulled past the top is
  // negative and matches no row.
  const int y = viewportPoint.y() + contentOffset().y();
  if (y < 0 || rowHeight_ <= 0) {
    return std::nullopt;
  }
  const int row = y / rowHeight_;
  if (row >= totalRows_) {
    return std::nullopt;
  }
  return indexPathOfFlatRow(row);
}

void TableView::setRowHeight(int height) {
  // At least 1, which keeps every division by the row height defined.
  rowHeight_ = std::max(1, height);
  updateScrollRange();
  offsetChanged();
}

QPoint TableView::contentOffset() const {
  return QPoint(0, verticalScrollBar()->value() - pull_);
}

void TableView::setContentOffset(const QPoint& offset) {
  const QPoint before = contentOffset();
  // A negative y is held as pull, since the scroll bar cannot go below 0. (0, −30) gives pull 30
  // and value 0, and contentOffset reads back −30.
  pull_ = std::max(0, -offset.y());
  verticalScrollBar()->setValue(std::max(0, offset.y()));  // clamped to the range; may report itself
  // A change of pull alone moves no scroll bar, so it is laid out here. When the bar did move,
  // scrollContentsBy already ran offsetChanged, and that method's own check keeps the delegate
  // from hearing twice.
  if (contentOffset() != before) {
    offsetChanged();
  }
}

QSize TableView::contentSize() const {
  return QSize(viewport()->width(), totalRows_ * rowHeight_);
}

void TableView::addSubview(QWidget* view) {
  if (view == nullptr) {
    return;
  }
  view->setParent(viewport());
  // The widget's current geometry becomes its first frame, taken in content coordinates.
  subviews_.push_back(Subview{view, view->geometry()});
  view->show();
  layoutContent();
}

void TableView::setSubviewFrame(QWidget* view, const QRect& contentFrame) {
  for (Subview& subview : subviews_) {
    if (subview.view == view) {
      subview.frame = contentFrame;
    }
  }
  layoutContent();
}

QRect TableView::subviewFrame(QWidget* view) const {
  for (const Subview& subview : subviews_) {
    if (subview.view == view) {
      return subview.frame;
    }
  }
  return {};
}

void TableView::setRefreshControl(RefreshControl* control) {
  // A replaced control is scheduled for deletion. Setting the same control again keeps it.
  if (refreshControl_ != nullptr && refreshControl_ != control) {
    refreshControl_->deleteLater();
  }
  refreshControl_ = control;
  if (control != nullptr) {
    control->setParent(viewport());
    control->hide();
    // Each valueChanged lays the content out again, which is where the control is placed while it
    // refreshes.
    connect(control, &RefreshControl::valueChanged, this, [this] { layoutContent(); });
  }
}

void TableView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The scroll range depends on the viewport height, so it is recomputed before the rows are laid
  // out again.
  updateScrollRange();
  offsetChanged();
}

void TableView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  // The first show is what lets a list that has not loaded yet ask its data source for rows.
  layoutContent();
}

void TableView::scrollContentsBy(int, int) {
  // The layout places each cell from the offset itself, so the deltas are not needed.
  offsetChanged();
}

void TableView::keyPressEvent(QKeyEvent* event) {
  // The number of rows in one screenful, at least 1: a 200 px view with 44 px rows pages by 4.
  // moveSelection clamps past the last row, so Down on the last row stays there, and Up with
  // nothing selected selects row 0.
  const int page = std::max(1, viewport()->height() / rowHeight_);
  switch (event->key()) {
    case Qt::Key_Down:
      moveSelection(selectedRow_ < 0 ? 0 : selectedRow_ + 1);
      break;
    case Qt::Key_Up:
      moveSelection(std::max(0, selectedRow_ - 1));
      break;
    case Qt::Key_PageDown:
      moveSelection(std::max(0, selectedRow_) + page);
      break;
    case Qt::Key_PageUp:
      moveSelection(std::max(0, selectedRow_ - page));
      break;
    case Qt::Key_Home:
      moveSelection(0);
      break;
    case Qt::Key_End:
      moveSelection(std::max(0, totalRows_ - 1));
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      activateSelection();
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  event->accept();
}

void TableView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  // A left press only records where it began and at which scroll value. Whether it becomes a click
  // or a drag is decided on move and release.
  pressedAt_ = event->position().toPoint();
  pressedValue_ = verticalScrollBar()->value();
  dragged_ = false;
}

void TableView::mouseMoveEvent(QMouseEvent* event) {
  if (!pressedAt_) {
    return;
  }
  const int dy = event->position().toPoint().y() - pressedAt_->y();
  // Moves under 8 px keep the press a click. Once a drag starts, it goes on even if the pointer
  // comes back within 8 px.
  if (!dragged_ && std::abs(dy) < 8) {
    return;
  }
  dragged_ = true;
  // The content follows the pointer; past the top it moves at half the pointer's pace.
  const int top = pressedValue_ - dy;
  // Dragging down 100 px from value 0 gives top −100 and offset −50, a pull of 50, so a refresh
  // needs a 120 px drag from the top. Values past the end are clamped by the scroll bar.
  setContentOffset(QPoint(0, top < 0 ? top / 2 : top));
}

void TableView::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressedAt_ || event->button() != Qt::LeftButton) {
    return;
  }
  pressedAt_.reset();
  if (dragged_) {
    // Read before the offset is reset to the bar's value, because that reset sets the pull back to
    // 0.
    const bool pulledFarEnough = pull_ >= kRefreshPull;
    setContentOffset(QPoint(0, verticalScrollBar()->value()));
    if (pulledFarEnough) {
      requestRefresh();
    }
    return;
  }
  // Without a drag the release is a click: the row under the pointer is selected and opened. A
  // click below the last row does nothing.
  if (const auto indexPath = indexPathForRowAtPoint(event->position().toPoint())) {
    moveSelection(flatRow(*indexPath));
    activateSelection();
  }
}

int TableView::flatRow(const IndexPath& indexPath) const {
  // Gives −1 for a row or section out of range; numberOfRowsInSection checks the section.
  if (indexPath.row < 0 || indexPath.row >= numberOfRowsInSection(indexPath.section)) {
    return -1;
  }
  return sectionStarts_[static_cast<std::size_t>(indexPath.section)] + indexPath.row;
}

IndexPath TableView::indexPathOfFlatRow(int row) const {
  // With starts {0, 3, 3}, row 3 finds no start above it, so the search lands past the end:
  // section 2, row 0.
  const auto after = std::upper_bound(sectionStarts_.begin(), sectionStarts_.end(), row);
  // Empty sections share their start with the next one; upper_bound skips them.
  const int section = static_cast<int>(after - sectionStarts_.begin()) - 1;
  return IndexPath{section, row - sectionStarts_[static_cast<std::size_t>(section)]};
}

void TableView::ensureLoaded() {
  // Counts rows without recycling any cell, unlike reloadData. Later calls do nothing, since
  // loaded_ stays true.
  if (!loaded_) {
    loaded_ = true;
    countRows();
    updateScrollRange();
  }
}

void TableView::countRows() {
  sectionStarts_.clear();
  totalRows_ = 0;
  if (dataSource_ == nullptr) {
    return;
  }
  // Negative counts from the data source are read as zero. An empty section still gets a start,
  // equal to the next section's.
  const int sections = std::max(0, dataSource_->numberOfSectionsInTableView(*this));
  sectionStarts_.reserve(static_cast<std::size_t>(sections));
  for (int section = 0; section < sections; ++section) {
    sectionStarts_.push_back(totalRows_);
    totalRows_ += std::max(0, dataSource_->numberOfRowsInSection(*this, section));
  }
}

void TableView::updateScrollRange() {
  QScrollBar* bar = verticalScrollBar();
  const int height = viewport()->height();
  // Ten 44 px rows in a 200 px view give a range of 0 to 240, and a list shorter than the view
  // cannot scroll. Each scroll step is half a row.
  bar->setRange(0, std::max(0, totalRows_ * rowHeight_ - height));
  bar->setPageStep(std::max(1, height));
  bar->setSingleStep(std::max(1, rowHeight_ / 2));
}

void TableView::layoutContent() {
  if (!isVisible() && !loaded_) {
    return;  // rows are first asked for once the list shows or reloads
  }
  ensureLoaded();
  const int top = contentOffset().y();
  const int width = viewport()->width();
  const int height = viewport()->height();
  int first = 0;
  int last = -1;
  if (totalRows_ > 0 && height > 0) {
    // With offset 100, a 200 px view and 44 px rows, rows 100/44 = 2 through 299/44 = 6 are in
    // view. While pulled to offset −30, the first row is 0.
    first = std::clamp(std::max(0, top) / rowHeight_, 0, totalRows_ - 1);
    last = std::clamp((top + height - 1) / rowHeight_, 0, totalRows_ - 1);
    // Division rounds toward zero. At offset −250 in a 200 px view, −51/44 is −1, which the clamp
    // would turn into row 0, so no row is in view here.
    if (top + height <= 0) {
      last = -1;
    }
  }
  for (auto it = visible_.begin(); it != visible_.end();) {
    // The iterator moves on before recycle erases the entry it pointed at.
    const int row = (it++)->first;
    if (row < first || row > last) {
      recycle(row);
    }
  }
  for (int row = first; row <= last && dataSource_ != nullptr; ++row) {
    // A row that keeps its cell is not configured again; only reloadData makes the data source
    // redo rows already in view.
    if (visible_.contains(row)) {
      continue;
    }
    TableViewCell* cell = dataSource_->cellForRowAtIndexPath(*this, indexPathOfFlatRow(row));
    if (cell == nullptr) {
      continue;
    }
    // A cell the data source made without dequeueReusableCellWithIdentifier is taken into the
    // viewport here.
    if (cell->parentWidget() != viewport()) {
      cell->setParent(viewport());
    }
    visible_[row] = cell;
    // The selection and accessible name are set at each configure, since a reused cell keeps its
    // last row's values.
    cell->setSelected(row == selectedRow_);
    cell->setAccessibleName(cell->accessibleRowName());
  }
  for (const auto& [row, cell] : visible_) {
    // Every cell in view is placed on each layout, because a moved offset shifts them all.
    cell->setGeometry(0, row * rowHeight_ - top, width, rowHeight_);
    cell->show();
  }
  // Runs after all rows are served, so a cell that left one row and took another in this pass is
  // never hidden.
  hidePooledCells();
  for (const Subview& subview : subviews_) {
    if (subview.view) {
      // A QPointer whose widget was deleted is skipped. Frames move with the content and are
      // raised over the rows.
      subview.view->setGeometry(subview.frame.translated(0, -top));
      subview.view->raise();
    }
  }
  if (refreshControl_ != nullptr && refreshControl_->isRefreshing()) {
    const int controlHeight = refreshControl_->sizeHint().height();
    // The control sits just above the first row: a pull of 60 with a 40 px control puts it at y
    // 20. A pull smaller than its height pins it to the top.
    refreshControl_->setGeometry(0, std::max(0, pull_ - controlHeight), width, controlHeight);
    refreshControl_->raise();
  }
}

void TableView::recycle(int row) {
  const auto found = visible_.find(row);
  if (found == visible_.end()) {
    return;
  }
  TableViewCell* cell = found->second;
  visible_.erase(found);
  // Hidden only if no row takes it back in this layout: a scroll step hands the cell leaving the top
  // straight to the row entering at the bottom, and hiding and showing it again would cost a relayout.
  pool_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::hidePooledCells() {
  for (auto& [identifier, pooled] : pool_) {
    for (TableViewCell* cell : pooled) {
      if (!cell->isHidden()) {
        cell->hide();
      }
    }
  }
}

// Reloads, resizes and new row heights lay the rows out again too, but only a moved offset is a scroll.
void TableView::offsetChanged() {
  layoutContent();
  const QPoint offset = contentOffset();
  // Layout always runs, but the delegate hears only when the offset has moved since it last heard.
  if (offset == reportedOffset_) {
    return;
  }
  reportedOffset_ = offset;
  if (delegate_ != nullptr) {
    delegate_->scrollViewDidScroll(*this);
  }
}

void TableView::moveSelection(int toRow) {
  // Out-of-range rows are clamped, not ignored: with 5 rows, 9 selects row 4. A value of −1, or an
  // empty list, clears the selection.
  const int row = totalRows_ == 0 || toRow < 0 ? -1 : std::min(toRow, totalRows_ - 1);
  // Only cells in view are updated here; a row that scrolled out gets its selection when it is
  // configured again.
  if (const auto old = visible_.find(selectedRow_); old != visible_.end()) {
    old->second->setSelected(false);
  }
  selectedRow_ = row;
  if (row < 0) {
    return;
  }
  if (const auto now = visible_.find(row); now != visible_.end()) {
    now->second->setSelected(true);
  }
  // Scrolling triggers a layout, and any row configured there reads selectedRow_, which is already
  // set.
  scrollToRowAtIndexPath(indexPathOfFlatRow(row));
}

void TableView::activateSelection() {
  if (selectedRow_ >= 0 && delegate_ != nullptr) {
    delegate_->didSelectRowAtIndexPath(*this, indexPathOfFlatRow(selectedRow_));
  }
}

void TableView::requestRefresh() {
  if (refreshControl_ != nullptr) {
    // F5, Ctrl+R and a far enough pull all end here. With no control, they do nothing.
    refreshControl_->sendActionForUser();
  }
}

}  // namespace farrowcast
