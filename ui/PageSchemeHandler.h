#pragma once

#include <QByteArray>
#include <QHash>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

namespace farrowcast {

// Serves pages the app composes itself (HTML text of any length) under an address of their own scheme,
// so that they load like any page without the size limit of data: addresses. The scheme has no access to
// local files.
class PageSchemeHandler final : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  static const QByteArray& schemeName();
  // The handler installed on profile, installed now when it has none; owned by the profile.
  static PageSchemeHandler* forProfile(QWebEngineProfile* profile);

  // Keeps html under a fresh address and returns the address.
  QUrl addPage(const QString& html);
  void removePage(const QUrl& address);

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  explicit PageSchemeHandler(QObject* parent);

  QHash<QString, QByteArray> pages_;
  quint64 nextPage_ = 1;
};

}  // namespace farrowcast
