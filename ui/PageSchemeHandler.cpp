#include "ui/PageSchemeHandler.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace farrowcast {

namespace {

// Schemes must be known to the web engine before it starts, and its contexts shared before the application
// object exists: a program linking the view gets both at its start, the app the scheme when it loads the
// view's library (it shares the contexts itself).
void registerPageScheme() {
  if (QCoreApplication::instance() == nullptr) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  }
  QWebEngineUrlScheme scheme(PageSchemeHandler::schemeName());
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  scheme.setFlags(QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
  QWebEngineUrlScheme::registerScheme(scheme);
}
Q_CONSTRUCTOR_FUNCTION(registerPageScheme)

}  // namespace

const QByteArray& PageSchemeHandler::schemeName() {
  static const QByteArray name("farrowcast-page");
  return name;
}

PageSchemeHandler* PageSchemeHandler::forProfile(QWebEngineProfile* profile) {
  if (auto* installed = qobject_cast<PageSchemeHandler*>(
          const_cast<QWebEngineUrlSchemeHandler*>(profile->urlSchemeHandler(schemeName())))) {
    return installed;
  }
  auto* handler = new PageSchemeHandler(profile);
  profile->installUrlSchemeHandler(schemeName(), handler);
  return handler;
}

PageSchemeHandler::PageSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

QUrl PageSchemeHandler::addPage(const QString& html) {
  const QString key = QString::number(nextPage_++);
  pages_.insert(key, html.toUtf8());
  QUrl address;
  address.setScheme(QString::fromLatin1(schemeName()));
  address.setPath(key);
  return address;
}

void PageSchemeHandler::removePage(const QUrl& address) {
  pages_.remove(address.path());
}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const auto found = pages_.constFind(job->requestUrl().path());
  if (found == pages_.constEnd()) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* body = new QBuffer(job);
  body->setData(found.value());
  job->reply(QByteArrayLiteral("text/html;charset=utf-8"), body);
}

}  // namespace farrowcast
