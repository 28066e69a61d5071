#pragma once

#include <QString>

#include <optional>

namespace farrowcast {

// `farrowcast --notify FILE` ("-" for standard input): hands one push payload, a JSON object, to the
// running Farrowcast and exits. The exit status is 0 once it was handed over; otherwise a line on stderr
// says why (no instance runs, the payload cannot be read or is no JSON object, the app refused it).
int runNotifyCommand(const QString& source, const QString& channelFolder);

// Help, the version and --notify need no display. When the arguments ask for one of them, answers it and
// gives the exit status; nothing when they ask for a launch. Call before the application object exists: it
// makes its own, without a display.
std::optional<int> runWithoutDisplayIfAsked(int argc, char** argv);

}  // namespace farrowcast
