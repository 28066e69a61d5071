/*
 * Shows the recipients, subject and body of a mail, and turns them into a mailto: URL when Send is
 * pressed. The setters keep the raw values and refresh the read-only views. mailtoUrl
 * percent-encodes each field, and plainTextBody flattens an HTML body and normalises its line
 * ends. Send, Cancel and closing the window all go through finish, which emits didFinishWithResult
 * at most once; the sheet stays open for its presenter to dismiss.
 */
#include "ui/MailComposeSheet.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include "ui/OpenService.h"

namespace farrowcast {
namespace {

// Unreserved characters stay; everything else, "&", "=", "?", "#" and "%" included, is escaped, so no
// field can end early or start another.
QString encoded(const QString& text, const QByteArray& keep = {}) {
  // With no kept characters, only letters, digits and "-._~" pass unchanged; "a&b c" becomes
  // "a%26b%20c". The output is ASCII, so fromLatin1 reads it exactly.
  return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

}  // namespace

MailComposeSheet::MailComposeSheet(OpenService& openService, QWidget* parent)
    : QDialog(parent), openService_(openService) {
  setObjectName(QStringLiteral("mailComposeSheet"));
  setWindowTitle(tr("New Message"));
  setAccessibleName(tr("New Message"));

  to_ = new QLabel(this);
  to_->setObjectName(QStringLiteral("toLabel"));
  to_->setTextFormat(Qt::PlainText);
  to_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  subjectLabel_ = new QLabel(this);
  subjectLabel_->setObjectName(QStringLiteral("subjectLabel"));
  subjectLabel_->setTextFormat(Qt::PlainText);
  subjectLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The body shows as the mail program will render it; it fetches nothing and follows no link.
  bodyView_ = new QTextBrowser(this);
  bodyView_->setObjectName(QStringLiteral("bodyView"));
  bodyView_->setOpenLinks(false);
  bodyView_->setOpenExternalLinks(false);
  bodyView_->setAccessibleName(tr("Message"));

  auto* fields = new QFormLayout;
  fields->addRow(tr("To:"), to_);
  fields->addRow(tr("Subject:"), subjectLabel_);

  auto* buttons = new QDialogButtonBox(this);
  cancel_ = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  cancel_->setAccessibleName(tr("Cancel"));
  // Because Cancel is not autoDefault, Enter presses the default Send button even when Cancel has
  // focus.
  cancel_->setAutoDefault(false);
  send_ = buttons->addButton(tr("Send"), QDialogButtonBox::AcceptRole);
  send_->setObjectName(QStringLiteral("sendButton"));
  send_->setAccessibleName(tr("Send"));
  send_->setDefault(true);
  connect(send_, &QPushButton::clicked, this, [this] {
    // Sent only means the desktop accepted the URL; whether any mail left is not known here.
    finish(openService_.openUrl(mailtoUrl()) ? MailComposeResult::Sent : MailComposeResult::Failed);
  });
  connect(cancel_, &QPushButton::clicked, this, [this] { finish(MailComposeResult::Cancelled); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(bodyView_, 1);
  layout->addWidget(buttons);
  resize(480, 360);
}

bool MailComposeSheet::canSendMail(const OpenService& openService) {
  return openService.canOpenUrl(QUrl(QStringLiteral("mailto:")));
}

void MailComposeSheet::setToRecipients(const QStringList& recipients) {
  recipients_ = recipients;
  to_->setText(recipients.join(QStringLiteral(", ")));
}

void MailComposeSheet::setSubject(const QString& subject) {
  subject_ = subject;
  subjectLabel_->setText(subject);
}

void MailComposeSheet::setMessageBody(const QString& body, bool isHTML) {
  body_ = body;
  bodyIsHtml_ = isHTML;
  if (isHTML) {
    bodyView_->setHtml(body);
  } else {
    bodyView_->setPlainText(body);
  }
}

QString MailComposeSheet::plainTextBody() const {
  QString text = body_;
  if (bodyIsHtml_) {
    // The text the sheet shows: tags gone, breaks and paragraphs as line ends, entities resolved.
    QTextDocument rendered;
    rendered.setHtml(body_);
    text = rendered.toPlainText();
  }
  // Bare CR and CRLF first become LF, so the last replace gives each line end exactly one CRLF:
  // "a\r\nb\rc" becomes "a\nb\nc", then "a\r\nb\r\nc".
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return text;
}

QUrl MailComposeSheet::mailtoUrl() const {
  QStringList to;
  for (const QString& recipient : recipients_) {
    // Keeping "@" leaves user@host readable; a comma inside a recipient is escaped, so only the
    // join separates addresses.
    to.append(encoded(recipient, "@"));
  }
  const QString address = QStringLiteral("mailto:") + to.join(QLatin1Char(',')) +
                          QStringLiteral("?subject=") + encoded(subject_) + QStringLiteral("&body=") +
                          encoded(plainTextBody());
  // The string is already fully encoded, so StrictMode parses it as it stands instead of
  // re-encoding it tolerantly.
  return QUrl(address, QUrl::StrictMode);
}

void MailComposeSheet::finish(MailComposeResult result) {
  // A close after Send, or a second click, reports nothing more: only the first result is emitted.
  if (finished_) {
    return;
  }
  finished_ = true;
  emit didFinishWithResult(this, result);
}

void MailComposeSheet::closeEvent(QCloseEvent* event) {
  // After Send or Cancel this call does nothing, so only a close with no earlier result reports
  // Cancelled.
  finish(MailComposeResult::Cancelled);
  QDialog::closeEvent(event);
}

}  // namespace farrowcast
