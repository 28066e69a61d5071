#pragma once

#include "ui/IndexPath.h"

namespace farrowcast {

class TableView;

// What a table tells about the user's doings.
class TableViewDelegate {
 public:
  virtual ~TableViewDelegate() = default;
  // A row was clicked, or Enter pressed on the selected row.
  virtual void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath);
  // The content offset changed (scrolling, a pull past the top, a change of size or rows).
  virtual void scrollViewDidScroll(TableView& tableView);
};

}  // namespace farrowcast
