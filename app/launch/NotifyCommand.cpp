#include "app/launch/NotifyCommand.h"

#include <QCoreApplication>
#include <QFile>
#include <QUuid>

#include <cstdio>

#include "app/desktop/BoundedJson.h"
#include "app/desktop/InstanceChannel.h"
#include "app/launch/LaunchOptions.h"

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

std::optional<int> runWithoutDisplayIfAsked(int argc, char** argv) {
  bool asked = false;
  bool mayHoldQtOptions = false;
  for (int i = 1; i < argc; ++i) {
    const QLatin1String argument(argv[i]);
    asked = asked || argument == QLatin1String("--notify") ||
            argument.startsWith(QLatin1String("--notify=")) || argument == QLatin1String("-h") ||
            argument == QLatin1String("--help") || argument == QLatin1String("-?") ||
            argument == QLatin1String("-v") || argument == QLatin1String("--version");
    // Qt's own options are single-dash words (-platform, -style); the launch takes them out first.
    mayHoldQtOptions = mayHoldQtOptions || (argument.size() > 2 && argument[0] == QLatin1Char('-') &&
                                            argument[1] != QLatin1Char('-'));
  }
  if (!asked) {
    // A bad value (--ads bogus) is answered here too: the launch would need a display before it reads them.
    // Qt's own options are known only to the application object, so with them the launch answers instead.
    if (!mayHoldQtOptions) {
      QStringList arguments;
      for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
      }
      if (const auto parsed = LaunchOptions::parse(arguments);
          const auto* answer = std::get_if<LaunchOptions::Answer>(&parsed)) {
        return LaunchOptions::print(*answer);
      }
    }
    return std::nullopt;
  }
  QCoreApplication application(argc, argv);
  const auto parsed = LaunchOptions::parse(QCoreApplication::arguments());
  if (const auto* answer = std::get_if<LaunchOptions::Answer>(&parsed)) {
    if (answer->exitStatus != 0 && mayHoldQtOptions) {
      return std::nullopt;
    }
    return LaunchOptions::print(*answer);
  }
  if (const auto& options = std::get<LaunchOptions>(parsed); options.notifySource) {
    return runNotifyCommand(*options.notifySource, InstanceChannel::defaultFolder());
  }
  return std::nullopt;  // the word was a value, such as a screenshot file named --help
}

}  // namespace farrowcast
