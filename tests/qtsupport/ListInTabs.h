#pragma once

#include <QToolButton>
#include <memory>

#include "screens/EpisodeCustomCell.h"
#include "screens/MainTableViewController.h"
#include "ui/NavigationController.h"
#include "ui/SegueRegistry.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"

namespace farrowcast::test {

// The list as the window holds it: the root of a navigation stack inside tabs, shown, with a segue registry
// of its own that starts empty. The list looks a segue up when it performs it, so a test registers the
// segues it needs after construction.
class ListInTabs {
 public:
  explicit ListInTabs(ScreenServices& services) {
    auto screen = std::make_unique<MainTableViewController>(services);
    list = screen.get();
    list->setSegueRegistry(&segues);
    stack = new NavigationController(std::move(screen));
    tabs.addTab(stack, "Episodes");
    tabs.resize(480, 640);
    tabs.show();
  }

  TableView& table() const { return *list->tableView(); }
  EpisodeCustomCell* cell(int row) const {
    return qobject_cast<EpisodeCustomCell*>(table().cellForRowAtIndexPath({0, row}));
  }
  QToolButton* barButton(const char* name) const { return stack->findChild<QToolButton*>(name); }

  SegueRegistry segues;
  TabBarController tabs;
  MainTableViewController* list;
  NavigationController* stack;
};

}  // namespace farrowcast::test
