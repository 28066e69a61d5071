#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

#include "feed/FeedDownload.h"

class QLabel;

namespace farrowcast {

// Shown while the first feed read runs (the list waits for it before the window appears): the show's
// address and how many bytes have been read.
class LaunchSplash final : public QWidget {
  Q_OBJECT

 public:
  static constexpr qint64 kRepaintInterval = 30;  // milliseconds

  explicit LaunchSplash(const QString& feedAddress, QWidget* parent = nullptr);

  void setBytesRead(std::uint64_t bytes);
  QString bytesReadText() const;

  // The read's progress callback: shows the count, repaints with user input held back (the read blocks the
  // event loop, and nothing may act on a window that is not there yet) and answers keepGoing().
  FeedDownload::Progress progress(std::function<bool()> keepGoing);

 private:
  QLabel* bytes_;
};

}  // namespace farrowcast
