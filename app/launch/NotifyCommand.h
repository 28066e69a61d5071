#pragma once

#include <QString>

#include <optional>

namespace farrowcast {

constexpr int kNotifyUnconfirmedStatus = 3;

// `farrowcast --notify FILE` ("-" for standard input): hands one push payload, a JSON object, to the
// running Farrowcast and exits. The exit status is 0 once the app confirmed it; otherwise a line on stderr
// says why: 1 when it was not handed over (no instance runs, the payload cannot be read, is no JSON
// object, nests too deep or is too large, the app refused it), 3 when the app took it but did not confirm
// it in time (it may still show it, so sending it again may show it twice).
int runNotifyCommand(const QString& source, const QString& channelFolder);

// Help, the version and --notify need no display. When the arguments ask for one of them, answers it and
// gives the exit status; nothing when they ask for a launch. Call before the application object exists: it
// makes its own, without a display.
std::optional<int> runWithoutDisplayIfAsked(int argc, char** argv);

}  // namespace farrowcast
