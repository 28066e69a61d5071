/*
 * The given tabs, or a new default TabBarController when none is given, become the central widget,
 * and the window owns them.
 */
#include "ui/MainWindow.h"

#include "ui/TabBarController.h"

namespace farrowcast {

MainWindow::MainWindow(std::unique_ptr<TabBarController> tabs, QWidget* parent)
    : QMainWindow(parent), tabs_(tabs ? tabs.release() : new TabBarController) {
  setObjectName(QStringLiteral("mainWindow"));
  setCentralWidget(tabs_);
}

}  // namespace farrowcast
