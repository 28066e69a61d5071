/*
 * Runs the `--notify` start without a window. It reads a JSON payload from a file or standard
 * input, checks its size and shape, and hands it to the running instance through
 * InstanceChannel::send. Every failure becomes a message on stderr and exit status 1.
 * runWithoutDisplayIfAsked decides, before any QApplication exists, whether a start needs no
 * display at all.
 */
#include "app/NotifyCommand.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include "app/InstanceChannel.h"
#include "app/LaunchOptions.h"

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
  // Reading one byte past the limit tells a payload of exactly 1048544 bytes (1 MiB less 32) from
  // a larger one without reading all of the larger one.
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
  // The error member is shown as text when it is a string, and otherwise as its compact JSON.
  if (const auto error = reply->find("error"); error != reply->end()) {
    return fail(
        QStringLiteral("the running Farrowcast refused the payload: %1")
            .arg(QString::fromStdString(error->is_string() ? error->get<std::string>() : error->dump())));
  }
  return 0;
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
    return std::nullopt;
  }
  QCoreApplication application(argc, argv);
  const auto parsed = LaunchOptions::parse(QCoreApplication::arguments());
  if (const auto* answer = std::get_if<LaunchOptions::Answer>(&parsed)) {
    // An error answer may come from Qt options that this core application leaves in place.
    // Returning nothing lets the full launch, which strips them, parse the line again.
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
