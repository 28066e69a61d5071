/*
 * Makes a screen whose whole content is one list, with itself as the list's data source and
 * delegate. The list exists from construction but enters the layout only in loadView.
 */
#include "ui/TableViewController.h"

#include <QVBoxLayout>

#include "ui/RefreshControl.h"
#include "ui/TableView.h"

namespace farrowcast {

TableViewController::TableViewController(QWidget* parent)
    : ScreenController(parent), tableView_(new TableView(this)) {
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
}

TableViewController::~TableViewController() {
  // The list outlives nothing it calls back into.
  tableView_->setDataSource(nullptr);
  tableView_->setDelegate(nullptr);
}

void TableViewController::setRefreshControl(RefreshControl* control) {
  tableView_->setRefreshControl(control);
}

RefreshControl* TableViewController::refreshControl() const {
  return tableView_->refreshControl();
}

// Zero rows and null cells by default, so the list stays empty until a subclass overrides these.
int TableViewController::numberOfRowsInSection(TableView&, int) {
  return 0;
}

TableViewCell* TableViewController::cellForRowAtIndexPath(TableView&, const IndexPath&) {
  return nullptr;
}

void TableViewController::loadView() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tableView_);
}

}  // namespace farrowcast
