/*
 * A frameless black splash with the title, the feed's address and a byte count; the feed read
 * drives the count through the callback from progress, which throttles updates and keeps painting
 * while the read blocks the event loop.
 */
#include "app/launch/LaunchSplash.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>
#include <memory>

namespace farrowcast {

LaunchSplash::LaunchSplash(const QString& feedAddress, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("launchSplash"));
  setAccessibleName(tr("Farrowcast is starting"));
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::black);
  // A near-white text colour on the black window background.
  colours.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf2));
  setPalette(colours);

  auto* title = new QLabel(tr("Farrowcast"), this);
  QFont large = title->font();
  large.setPointSizeF(large.pointSizeF() * 1.6);
  large.setBold(true);
  title->setFont(large);
  auto* address = new QLabel(tr("Reading the episodes from %1").arg(feedAddress), this);
  address->setObjectName(QStringLiteral("feedAddressLabel"));
  // Plain text, so an address holding markup is shown as written.
  address->setTextFormat(Qt::PlainText);
  bytes_ = new QLabel(this);
  bytes_->setObjectName(QStringLiteral("bytesReadLabel"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 24, 28, 24);
  layout->addWidget(title);
  layout->addWidget(address);
  layout->addWidget(bytes_);
  // Starts at "0 bytes read" before any data comes.
  setBytesRead(0);
}

void LaunchSplash::setBytesRead(std::uint64_t bytes) {
  // The count uses the locale's digit grouping, e.g. 1234567 as "1,234,567" in an English locale.
  bytes_->setText(tr("%1 bytes read").arg(QLocale().toString(static_cast<qulonglong>(bytes))));
}

QString LaunchSplash::bytesReadText() const {
  return bytes_->text();
}

FeedDownload::Progress LaunchSplash::progress(std::function<bool()> keepGoing) {
  // A large feed arrives in many small runs: the splash is brought up to date a few dozen times a second.
  auto shown = std::make_shared<QElapsedTimer>();
  return [this, shown, keepGoing = std::move(keepGoing)](std::uint64_t bytesRead) {
    // The first call always shows, as the timer has not started; after that only once 30 ms have
    // passed, e.g. calls at 0, 10 and 35 ms update at 0 and 35.
    if (!shown->isValid() || shown->hasExpired(kRepaintInterval)) {
      shown->start();
      setBytesRead(bytesRead);
      if (isVisible()) {
        repaint();
      }
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Asked on every call, including the ones that skip the update.
    return keepGoing();
  };
}

}  // namespace farrowcast
