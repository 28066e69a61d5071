#include "tools/devserver/ShowHost.h"

#include <httplib.h>

namespace farrowcast::devserver {

ShowHost::ShowHost(std::filesystem::path root) : root_(std::move(root)) {}

void ShowHost::mount(httplib::Server&) {}

}  // namespace farrowcast::devserver
