#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

class QPlainTextEdit;
class QPushButton;

namespace farrowcast {

class OpenService;

enum class SocialServiceType { Twitter, Facebook };

// Composes a post for a social service: the text is prefilled and editable; "Post" hands the service's
// share address with the text as it stands to the desktop's browser and closes the sheet, "Cancel" closes
// it.
class SocialComposeSheet final : public QDialog {
  Q_OBJECT

 public:
  // siteAddress is the address a Facebook share links to.
  SocialComposeSheet(SocialServiceType service, OpenService& openService, QString siteAddress,
                     QWidget* parent = nullptr);

  // Whether posts can be handed on: the desktop opens web addresses.
  static bool isAvailableForServiceType(SocialServiceType service, const OpenService& openService);
  static QString serviceName(SocialServiceType service);

  void setInitialText(const QString& text);
  QString text() const;
  // The share address for the text as it stands, percent-encoded as UTF-8.
  QUrl shareUrl() const;

  QPushButton* postButton() const { return post_; }
  QPushButton* cancelButton() const { return cancel_; }

 private:
  void postPressed();

  SocialServiceType service_;
  OpenService& openService_;
  QString siteAddress_;
  QPlainTextEdit* text_;
  QPushButton* post_;
  QPushButton* cancel_;
};

}  // namespace farrowcast
