#pragma once

#include <filesystem>

class QApplication;

namespace farrowcast {

class DesktopApplication;
class MainWindow;
class TerminationSignals;

// Connects the process's life to the app once the window shows: SIGINT or SIGTERM quit the event loop;
// quitting keeps the window's geometry in `configFolder` and tells the delegate the app ends; the window
// becoming active or not reaches the delegate through the application object. Every object outlives the
// event loop; the connections end with the window.
void connectLifecycleHooks(QApplication& process, TerminationSignals& terminationSignals, MainWindow& window,
                           std::filesystem::path configFolder, DesktopApplication& application);

}  // namespace farrowcast
