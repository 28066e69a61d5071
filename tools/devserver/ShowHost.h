#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace farrowcast::devserver {

// Serves the demo show (feed, site pages, audio) from a folder, with HTTP Range support for the audio.
// GET and HEAD only; nothing outside the folder is ever served, symbolic links included.
class ShowHost final {
 public:
  explicit ShowHost(std::filesystem::path root);
  void mount(httplib::Server& server);

  // The file a request path names, or nothing when it is missing or would leave the root.
  std::optional<std::filesystem::path> resolve(std::string_view requestPath) const;
  static std::string contentType(const std::filesystem::path& file);

 private:
  void serve(const httplib::Request& request, httplib::Response& response) const;

  std::filesystem::path root_;
};

}  // namespace farrowcast::devserver
