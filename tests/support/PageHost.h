#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/LoopbackHttpServer.h"

namespace farrowcast::test {

// A show host on loopback for web view tests: serves the pages it is given by path and logs every request
// target exactly as it arrived, escapes included. Unknown paths get 404.
class PageHost final {
 public:
  PageHost();

  void setPage(const std::string& path, std::string body,
               std::string contentType = "text/html;charset=utf-8");
  // "http://127.0.0.1:<port>" followed by path.
  std::string url(std::string_view path = {}) const { return server_.url(path); }
  std::vector<std::string> targets() const;

 private:
  struct Page {
    std::string body;
    std::string contentType;
  };

  mutable std::mutex mutex_;
  std::map<std::string, Page> pages_;
  std::vector<std::string> targets_;
  LoopbackHttpServer server_;
};

}  // namespace farrowcast::test
