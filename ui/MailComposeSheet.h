#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QUrl>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace farrowcast {

class OpenService;

enum class MailComposeResult { Cancelled, Sent, Failed };

// Composes a mail for the desktop's mail program: it shows the recipients, the subject and the body as
// rendered; "Send" hands a mailto: address with the subject and the body to the mail program, "Cancel"
// gives up. Either way it tells didFinishWithResult and waits for its presenter to
// dismiss it; closing it from the window counts as cancelling.
class MailComposeSheet final : public QDialog {
  Q_OBJECT

 public:
  explicit MailComposeSheet(OpenService& openService, QWidget* parent = nullptr);

  // Whether mail can be handed on: the desktop has a handler for mailto: addresses.
  static bool canSendMail(const OpenService& openService);

  void setToRecipients(const QStringList& recipients);
  void setSubject(const QString& subject);
  void setMessageBody(const QString& body, bool isHTML);

  QStringList toRecipients() const { return recipients_; }
  QString subject() const { return subject_; }
  QString messageBody() const { return body_; }
  // The body as the mail program gets it: a mailto: body is plain text (RFC 6068), so an HTML body goes as
  // the text it renders to; line breaks are CRLF.
  QString plainTextBody() const;
  // mailto:RECIPIENTS?subject=…&body=…, every field percent-encoded as UTF-8, the body as plainTextBody().
  QUrl mailtoUrl() const;

  QPushButton* sendButton() const { return send_; }
  QPushButton* cancelButton() const { return cancel_; }

 signals:
  void didFinishWithResult(farrowcast::MailComposeSheet* sheet, farrowcast::MailComposeResult result);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void finish(MailComposeResult result);

  OpenService& openService_;
  QStringList recipients_;
  QString subject_;
  QString body_;
  bool bodyIsHtml_ = false;
  bool finished_ = false;
  QLabel* to_;
  QLabel* subjectLabel_;
  QTextBrowser* bodyView_;
  QPushButton* send_;
  QPushButton* cancel_;
};

}  // namespace farrowcast
