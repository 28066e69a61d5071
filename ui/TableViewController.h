#pragma once

#include "ui/ScreenController.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

namespace farrowcast {

class RefreshControl;
class TableView;

// A screen that is one list filling it, the list's data source and delegate.
class TableViewController : public ScreenController, public TableViewDataSource, public TableViewDelegate {
  Q_OBJECT

 public:
  explicit TableViewController(QWidget* parent = nullptr);
  ~TableViewController() override;

  // The list; exists from construction, filled once the view loads.
  TableView* tableView() const { return tableView_; }
  // Takes the control onto the list.
  void setRefreshControl(RefreshControl* control);
  RefreshControl* refreshControl() const;

  int numberOfRowsInSection(TableView& tableView, int section) override;
  TableViewCell* cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;

 protected:
  void loadView() override;

 private:
  TableView* tableView_;
};

}  // namespace farrowcast
