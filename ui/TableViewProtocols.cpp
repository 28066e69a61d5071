/*
 * Defaults: one section, and delegate callbacks that do nothing, so implementers override only
 * what they need.
 */
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

namespace farrowcast {

int TableViewDataSource::numberOfSectionsInTableView(TableView&) {
  return 1;
}

void TableViewDelegate::didSelectRowAtIndexPath(TableView&, const IndexPath&) {}

void TableViewDelegate::scrollViewDidScroll(TableView&) {}

}  // namespace farrowcast
