#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace farrowcast {

// The main window's size and place, kept between launches in the app's configuration folder.
class WindowGeometry final {
 public:
  static constexpr const char* kFileName = "window.conf";

  explicit WindowGeometry(QString configFolder);

  // Gives the window its kept geometry, or the default size when none is kept or it cannot be used.
  void restore(QWidget& window, QSize defaultSize) const;
  // Keeps the window's geometry; false when it could not be written.
  bool save(const QWidget& window) const;

 private:
  QString file_;
};

}  // namespace farrowcast
