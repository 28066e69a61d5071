#pragma once

#include <QString>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/AppInformation.h"
#include "screens/ScreenServices.h"
#include "tests/qtsupport/FakeOpenService.h"
#include "tests/support/DevServer.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/TempDir.h"

namespace farrowcast::test {

// One feed item as a test writes it; the texts go into the document as they are (so they may carry
// markup or CDATA).
struct FeedItem {
  std::string title;
  std::string link;
  std::string description;
  std::string pubDate;
  std::string enclosureUrl;  // empty: no enclosure
};

// A show folder served by the devserver on loopback, and the services a screen needs, pointed at it.
class ScreenFixture final {
 public:
  ScreenFixture() {
    std::string error;
    DevServer::Options options;
    options.root = show_.path();
    server_ = DevServer::start(options, error);
    if (!server_) {
      throw std::runtime_error("devserver: " + error);
    }
    services_ = std::make_unique<ScreenServices>(ScreenServices{log_,
                                                                openService_,
                                                                appInformation_,
                                                                server_->showUrl() + "farrowcast.xml",
                                                                "http://127.0.0.1:9/site/",
                                                                "show@farrowcast.invalid",
                                                                cache_.path(),
                                                                {},
                                                                {}});
  }

  // Writes the feed the services point at.
  void serveFeed(const std::vector<FeedItem>& items) { writeShowFile("farrowcast.xml", rss(items)); }
  void writeShowFile(const std::string& name, const std::string& content) {
    std::ofstream(show_.file(name), std::ios::binary) << content;
  }

  // Items are written without white space between their elements: the reader keeps text that follows an
  // element's end in that element's value, as feeds written by hand would show.
  static std::string rss(const std::vector<FeedItem>& items) {
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n<channel>\n";
    for (const FeedItem& item : items) {
      document += "<item><title>" + item.title + "</title><link>" + item.link + "</link><description>" +
                  item.description + "</description><pubDate>" + item.pubDate + "</pubDate>";
      if (!item.enclosureUrl.empty()) {
        document += "<enclosure url=\"" + item.enclosureUrl + "\" type=\"audio/mpeg\"/>";
      }
      document += "</item>";
    }
    return document + "</channel></rss>";
  }

  ScreenServices& services() { return *services_; }
  RecordingLog& log() { return log_; }
  FakeOpenService& openService() { return openService_; }
  DevServer& server() { return *server_; }

 private:
  TempDir show_;
  TempDir cache_;
  std::unique_ptr<DevServer> server_;
  RecordingLog log_;
  FakeOpenService openService_{{QStringLiteral("https"), QStringLiteral("http")}};
  AppInformation appInformation_ = AppInformation::forThisBuild();
  std::unique_ptr<ScreenServices> services_;
};

}  // namespace farrowcast::test
