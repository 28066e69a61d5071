#include "tools/devserver/BackendEmulator.h"

#include <httplib.h>

namespace farrowcast::devserver {

BackendEmulator::BackendEmulator(BackendEmulatorOptions options) : options_(std::move(options)) {}

void BackendEmulator::mount(httplib::Server&) {}

}  // namespace farrowcast::devserver
