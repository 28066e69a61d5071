#pragma once

#include <QStringList>

namespace farrowcast {

// Where the app's plugins (the web screens, the sound player) are looked for, in order: beside the binary
// (the app in its build folder), <libdir>/farrowcast as seen from the binary (an installed app), then the
// build's own plugin folder (test programs, which run from elsewhere).
QStringList pluginFolders();

}  // namespace farrowcast
