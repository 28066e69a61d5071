/*
 * A dialog with an editable text and Post/Cancel buttons. Post builds the service's share address
 * from the current text and the site address, hands it to the OpenService and accepts the dialog.
 * Availability is judged by asking the same service whether it can open such an address.
 */
#include "ui/SocialComposeSheet.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/OpenService.h"

namespace farrowcast {

namespace {

QUrl shareUrlFor(SocialServiceType service, const QString& text, const QString& siteAddress) {
  // UTF-8 percent-encoding keeps only unreserved characters, so "a b&c" becomes "a%20b%26c" and
  // cannot break the query apart.
  const QByteArray encodedText = QUrl::toPercentEncoding(text);
  QByteArray address;
  // The Twitter address carries only the text, while the Facebook one links the site address and
  // quotes the text.
  if (service == SocialServiceType::Twitter) {
    address = "https://twitter.com/intent/tweet?text=" + encodedText;
  } else {
    address = "https://www.facebook.com/sharer/sharer.php?u=" + QUrl::toPercentEncoding(siteAddress) +
              "&quote=" + encodedText;
  }
  // The address is already fully encoded, so StrictMode parses it without further changes.
  return QUrl::fromEncoded(address, QUrl::StrictMode);
}

}  // namespace

SocialComposeSheet::SocialComposeSheet(SocialServiceType service, OpenService& openService,
                                       QString siteAddress, QWidget* parent)
    : QDialog(parent),
      service_(service),
      openService_(openService),
      siteAddress_(std::move(siteAddress)),
      text_(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("socialComposeSheet"));
  const QString name = serviceName(service);
  setWindowTitle(tr("Share on %1").arg(name));
  setAccessibleName(windowTitle());
  text_->setObjectName(QStringLiteral("composeText"));
  text_->setAccessibleName(tr("Post text"));
  // Tab moves focus on to the buttons instead of typing a tab character.
  text_->setTabChangesFocus(true);
  auto* buttons = new QDialogButtonBox(this);
  cancel_ = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  cancel_->setAccessibleName(tr("Cancel"));
  post_ = buttons->addButton(tr("Post"), QDialogButtonBox::AcceptRole);
  post_->setObjectName(QStringLiteral("postButton"));
  post_->setAccessibleName(tr("Post"));
  post_->setDefault(true);
  // Only this connection makes Post act; the button box's accepted() signal is left unconnected.
  connect(post_, &QPushButton::clicked, this, &SocialComposeSheet::postPressed);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(windowTitle(), this);
  layout->addWidget(heading);
  layout->addWidget(text_, 1);
  layout->addWidget(buttons);
  resize(420, 240);
}

bool SocialComposeSheet::isAvailableForServiceType(SocialServiceType service,
                                                   const OpenService& openService) {
  // The check asks the service about a share address with empty text. Since one rule covers every
  // scheme, the answer depends on whether https can be opened.
  return openService.canOpenUrl(shareUrlFor(service, QString(), QStringLiteral("https://localhost/")));
}

QString SocialComposeSheet::serviceName(SocialServiceType service) {
  return service == SocialServiceType::Twitter ? QStringLiteral("Twitter") : QStringLiteral("Facebook");
}

void SocialComposeSheet::setInitialText(const QString& text) {
  text_->setPlainText(text);
}

QString SocialComposeSheet::text() const {
  return text_->toPlainText();
}

QUrl SocialComposeSheet::shareUrl() const {
  return shareUrlFor(service_, text(), siteAddress_);
}

void SocialComposeSheet::postPressed() {
  openService_.openUrl(shareUrl());
  // The sheet closes as accepted whatever openUrl() returned.
  accept();
}

}  // namespace farrowcast
