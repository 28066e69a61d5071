#include "app/MainWindowFactory.h"

#include <QListWidget>

#include "app/AppFolders.h"
#include "app/LaunchSettings.h"
#include "feed/FeedReader.h"
#include "ui/MainWindow.h"
#include "ui/TabBarController.h"

namespace farrowcast {

// Stands in for the storyboard until the list screen lands: the episode titles, read the way the list
// reads them.
std::unique_ptr<QWidget> makeMainWindow(MainWindowInputs& inputs) {
  FeedReader reader;
  FeedDownloadLimits limits;
  limits.cacheFolder = inputs.folders.cache;
  FeedDownload(limits).read(inputs.settings.feedAddress, reader, inputs.firstReadProgress);
  auto* list = new QListWidget;
  list->setObjectName("episodeList");
  for (const Episode& episode : reader.feeds()) {
    list->addItem(QString::fromStdString(episode.title).simplified());
  }
  auto tabs = std::make_unique<TabBarController>();
  tabs->addTab(list, "Episodes");
  return std::make_unique<MainWindow>(std::move(tabs));
}

}  // namespace farrowcast
