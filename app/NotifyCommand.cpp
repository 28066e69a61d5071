#include "app/NotifyCommand.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstring>

#include "app/InstanceChannel.h"

namespace farrowcast {
namespace {

int fail(const QString& message) {
  std::fprintf(stderr, "farrowcast: %s\n", message.toLocal8Bit().constData());
  return 1;
}

}  // namespace

int runNotifyCommand(const QString& source, const QString& channelFolder) {
  QFile file;
  const bool opened = source == QLatin1String("-")
                          ? file.open(stdin, QIODevice::ReadOnly)
                          : (file.setFileName(source), file.open(QIODevice::ReadOnly));
  if (!opened) {
    return fail(QStringLiteral("cannot read the payload from %1: %2").arg(source, file.errorString()));
  }
  // Room for the message's own wrapping around the payload.
  constexpr qint64 kMaxPayloadBytes = InstanceChannel::kMaxMessageBytes - 32;
  const QByteArray text = file.read(kMaxPayloadBytes + 1);
  if (text.size() > kMaxPayloadBytes) {
    return fail(QStringLiteral("the payload is larger than %1 bytes").arg(kMaxPayloadBytes));
  }
  const auto payload = nlohmann::json::parse(text.toStdString(), nullptr, false);
  if (payload.is_discarded() || !payload.is_object()) {
    return fail(QStringLiteral("the payload is not a JSON object"));
  }
  const auto reply = InstanceChannel::send(channelFolder, {{"notify", payload}});
  if (!reply) {
    return fail(QStringLiteral("no running Farrowcast to notify (start it first)"));
  }
  if (const auto error = reply->find("error"); error != reply->end()) {
    return fail(
        QStringLiteral("the running Farrowcast refused the payload: %1")
            .arg(QString::fromStdString(error->is_string() ? error->get<std::string>() : error->dump())));
  }
  return 0;
}

std::optional<int> runNotifyCommandIfAsked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--notify") == 0) {
      if (i + 1 >= argc) {
        return fail(QStringLiteral("--notify needs a file name, or - for standard input"));
      }
      QCoreApplication application(argc, argv);
      return runNotifyCommand(QString::fromLocal8Bit(argv[i + 1]), InstanceChannel::defaultFolder());
    }
  }
  return std::nullopt;
}

}  // namespace farrowcast
