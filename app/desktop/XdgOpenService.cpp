#include "app/desktop/XdgOpenService.h"

#include <QProcess>
#include <QRegularExpression>

namespace farrowcast {
namespace {

// A scheme as the URL grammar allows it: a letter, then letters, digits, "+", "-" or ".". QUrl lower-cases
// it; anything else (an empty scheme of a relative address included) is refused before a program runs.
bool isPlainScheme(const QString& scheme) {
  static const QRegularExpression pattern(QStringLiteral("\\A[a-z][a-z0-9+.-]*\\z"));
  return pattern.match(scheme).hasMatch();
}

}  // namespace

XdgOpenService::XdgOpenService(QString mimeProgram, QString openProgram)
    : mimeProgram_(std::move(mimeProgram)), openProgram_(std::move(openProgram)) {}

bool XdgOpenService::canOpenUrl(const QUrl& url) const {
  if (!url.isValid() || !isPlainScheme(url.scheme())) {
    return false;
  }
  QProcess query;
  query.setProcessChannelMode(QProcess::SeparateChannels);
  query.setStandardInputFile(QProcess::nullDevice());
  query.start(mimeProgram_, {QStringLiteral("query"), QStringLiteral("default"),
                             QStringLiteral("x-scheme-handler/") + url.scheme()});
  if (!query.waitForStarted(kQueryTimeoutMs)) {
    return false;
  }
  query.closeWriteChannel();
  if (!query.waitForFinished(kQueryTimeoutMs)) {
    query.kill();
    query.waitForFinished();
    return false;
  }
  if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
    return false;
  }
  // The answer is the handler's desktop file name; no answer means no handler.
  return !query.readAllStandardOutput().trimmed().isEmpty();
}

bool XdgOpenService::openUrl(const QUrl& url) {
  if (!canOpenUrl(url)) {
    return false;
  }
  // A valid address with a scheme starts with a letter, so it can never be taken for an option.
  return QProcess::startDetached(openProgram_, {url.toString(QUrl::FullyEncoded)});
}

}  // namespace farrowcast
