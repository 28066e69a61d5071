#include "app/NotifyCommand.h"

#include <QCoreApplication>
#include <QFile>
#include <QUuid>

#include <cstdio>
#include <cstring>

#include "app/BoundedJson.h"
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
  constexpr qint64 kMaxBytes = InstanceChannel::kMaxMessageBytes;
  const QByteArray text = file.read(kMaxBytes + 1);
  if (text.size() > kMaxBytes) {
    return fail(QStringLiteral("the payload is larger than %1 bytes").arg(kMaxBytes));
  }
  BoundedJson parsed =
      BoundedJson::parse(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                         InstanceChannel::kMaxPayloadNesting);
  if (parsed.problem == BoundedJson::Problem::TooDeep) {
    return fail(QStringLiteral("the payload nests lists and objects more than %1 deep")
                    .arg(InstanceChannel::kMaxPayloadNesting));
  }
  if (!parsed.value || !parsed.value->is_object()) {
    return fail(QStringLiteral("the payload is not a JSON object"));
  }
  // The id lets the app tell a second try of this message from a new one.
  nlohmann::json message = {{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()}};
  message["notify"] = std::move(*parsed.value);
  const InstanceChannel::Delivery delivery = InstanceChannel::send(channelFolder, message);
  const QString reason = QString::fromStdString(delivery.reason);
  switch (delivery.outcome) {
    case InstanceChannel::Delivery::Outcome::Accepted:
      return 0;
    case InstanceChannel::Delivery::Outcome::NoInstance:
      return fail(QStringLiteral("no running Farrowcast to notify (start it first)"));
    case InstanceChannel::Delivery::Outcome::TooLarge:
      // What is sent is the payload written anew as compact JSON, which may be longer than the file.
      return fail(QStringLiteral("the payload is larger than %1 bytes as it is sent (%2 bytes)")
                      .arg(kMaxBytes)
                      .arg(reason));
    case InstanceChannel::Delivery::Outcome::Refused:
      return fail(QStringLiteral("the running Farrowcast refused the payload: %1").arg(reason));
    case InstanceChannel::Delivery::Outcome::Unconfirmed:
      fail(
          QStringLiteral("the running Farrowcast did not confirm the payload in time; it may still show it"));
      return kNotifyUnconfirmedStatus;
  }
  return 1;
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
