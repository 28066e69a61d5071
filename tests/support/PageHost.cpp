/*
 * Serves registered pages through a LoopbackHttpServer that starts in the constructor. One
 * pre-routing handler answers every request under mutex_, so setPage and targets can run on the
 * test thread while server threads answer. server_ is the last member, so it stops before the
 * pages and the log it uses are destroyed.
 */
#include "tests/support/PageHost.h"

#include <httplib.h>

namespace farrowcast::test {

PageHost::PageHost() {
  // Before routing, so that every request is seen, whatever its method and whatever its path holds.
  server_.server().set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex_);
        targets_.push_back(request.target);
        // Pages match on the path, without the query, while the log keeps the raw target: /a?x=1
        // is logged whole and served page "/a".
        const auto found = pages_.find(request.path);
        if (found == pages_.end()) {
          response.status = 404;
        } else {
          response.set_content(found->second.body, found->second.contentType.c_str());
        }
        return httplib::Server::HandlerResponse::Handled;
      });
  server_.start();
}

void PageHost::setPage(const std::string& path, std::string body, std::string contentType) {
  std::lock_guard lock(mutex_);
  // Replaces any page already set at that path.
  pages_[path] = Page{std::move(body), std::move(contentType)};
}

std::vector<std::string> PageHost::targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

}  // namespace farrowcast::test
