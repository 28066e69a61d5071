#pragma once

#include <filesystem>

namespace httplib {
class Server;
}

namespace farrowcast::devserver {

// Serves the demo show (feed, site pages, audio) from a folder, with HTTP Range support for the audio.
class ShowHost final {
 public:
  explicit ShowHost(std::filesystem::path root);
  void mount(httplib::Server& server);

 private:
  std::filesystem::path root_;
};

}  // namespace farrowcast::devserver
