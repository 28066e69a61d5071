#pragma once

#include "ui/IndexPath.h"

namespace farrowcast {

class TableView;
class TableViewCell;

// What a table shows. The table asks again only on reloadData() and for rows that become visible.
class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSectionsInTableView(TableView& tableView);
  virtual int numberOfRowsInSection(TableView& tableView, int section) = 0;
  // A configured cell for the row, normally from tableView.dequeueReusableCellWithIdentifier; null skips
  // the row.
  virtual TableViewCell* cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;
};

}  // namespace farrowcast
