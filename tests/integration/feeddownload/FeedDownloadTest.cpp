#include "feed/FeedDownload.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "feed/FeedReader.h"
#include "tests/support/LoopbackHttpServer.h"

namespace farrowcast {
namespace {

using namespace std::chrono_literals;

const std::string kPartOne =
    "<rss version=\"2.0\"><channel>\n<item><title>One</title></item>\n<item><title>Two</title></item>\n";
const std::string kPartTwo = "<item><title>Three</title></item>\n</channel></rss>\n";

// A listening socket on loopback that never accepts, reads or answers.
class SilentListener final {
 public:
  SilentListener() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(socket_, 4) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "cannot listen on loopback";
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { ::close(socket_); }
  int port() const { return port_; }

 private:
  int socket_;
  int port_ = 0;
};

// A loopback server for the feed: whole, in two parts with a pause the test ends, behind a redirect, as an
// error page, and a body that stops half-way.
class FeedDownloadTest : public testing::Test {
 protected:
  void SetUp() override {
    server_.server().Get("/feed.xml", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(kPartOne + kPartTwo, "application/rss+xml");
    });
    server_.server().Get("/parts.xml", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/rss+xml", [this](size_t, httplib::DataSink& sink) {
        sink.write(kPartOne.data(), kPartOne.size());
        // The rest follows only once the client has read the first part (or after a while, failing the test).
        std::unique_lock lock(mutex_);
        secondPartWasWaitedFor_ = !released_.wait_for(lock, 5s, [this] { return partOneRead_ || stopping_; });
        lock.unlock();
        sink.write(kPartTwo.data(), kPartTwo.size());
        sink.done();
        return true;
      });
    });
    server_.server().Get("/stalls.xml", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/rss+xml", [this](size_t, httplib::DataSink& sink) {
        sink.write(kPartOne.data(), kPartOne.size());
        std::unique_lock lock(mutex_);
        released_.wait_for(lock, 10s, [this] { return stopping_; });
        return false;
      });
    });
    server_.server().Get("/moved.xml", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/feed.xml");
      response.set_content("<rss><channel><item><title>Moved</title></item></channel></rss>", "text/xml");
    });
    server_.server().Get("/to-file.xml", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("file:///etc/passwd");
    });
    server_.server().Get("/missing.xml", [](const httplib::Request&, httplib::Response& response) {
      response.status = 404;
      response.set_content(kPartOne + kPartTwo, "application/rss+xml");
    });
    server_.start();
  }

  void TearDown() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    released_.notify_all();
    server_.stop();
  }

  std::string address(const std::string& path) const { return server_.url(path); }

  void markPartOneRead() {
    {
      std::lock_guard lock(mutex_);
      partOneRead_ = true;
    }
    released_.notify_all();
  }

  test::LoopbackHttpServer server_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool partOneRead_ = false;
  bool stopping_ = false;
  bool secondPartWasWaitedFor_ = false;
};

std::vector<std::string> titles(const FeedReader& reader) {
  std::vector<std::string> result;
  for (const Episode& episode : reader.feeds()) {
    result.push_back(episode.title);
  }
  return result;
}

// The body reaches the reader as it arrives: the records of the first part exist before the rest is sent.
TEST_F(FeedDownloadTest, FeedsBytesAsTheyArrive) {
  int ends = 0;
  FeedReader reader([&ends] { ++ends; });
  const auto error = FeedDownload().fetch(address("/parts.xml"), [&](std::string_view bytes) {
    const bool more = reader.parse(bytes);
    if (reader.feeds().size() >= 2) {
      markPartOneRead();
    }
    return more;
  });
  ASSERT_FALSE(error) << error->message;
  EXPECT_FALSE(secondPartWasWaitedFor_);
  EXPECT_TRUE(reader.finish());
  EXPECT_EQ(titles(reader), (std::vector<std::string>{"One\n", "Two\n", "Three\n"}));
  EXPECT_EQ(ends, 1);
}

// A redirect within http is followed, and the redirect's own body is not taken for the feed.
TEST_F(FeedDownloadTest, FollowsRedirect) {
  int ends = 0;
  FeedReader reader([&ends] { ++ends; });
  const auto error = FeedDownload().read(address("/moved.xml"), reader);
  ASSERT_FALSE(error) << error->message;
  EXPECT_EQ(titles(reader), (std::vector<std::string>{"One\n", "Two\n", "Three\n"}));
  EXPECT_EQ(ends, 1);
}

// A transfer that stops half-way keeps the records that ended before and never ends the document.
TEST_F(FeedDownloadTest, KeepsRecordsOfABodyThatStops) {
  int ends = 0;
  FeedReader reader([&ends] { ++ends; });
  FeedDownloadLimits limits;
  limits.totalTimeout = 500ms;
  const auto error = FeedDownload(limits).read(address("/stalls.xml"), reader);
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->bodyStarted);
  EXPECT_FALSE(error->tooLarge);
  EXPECT_EQ(titles(reader), (std::vector<std::string>{"One\n", "Two\n"}));
  EXPECT_EQ(ends, 0);
}

struct FailureRow {
  const char* name;
  // Path on the test server, or a whole address when it has a scheme.
  std::string target;
  bool silentServer = false;
};

class FeedDownloadFailureTest : public FeedDownloadTest, public testing::WithParamInterface<FailureRow> {};

// A download that fails before the body runs no handler: no records, no end of document, and it returns.
TEST_P(FeedDownloadFailureTest, RunsNoHandler) {
  const FailureRow& row = GetParam();
  SilentListener silent;
  std::string target = row.target;
  if (row.silentServer) {
    target = "http://127.0.0.1:" + std::to_string(silent.port()) + "/feed.xml";
  } else if (target.find("://") == std::string::npos) {
    target = address(target);
  }
  FeedDownloadLimits limits;
  limits.connectTimeout = 500ms;
  limits.totalTimeout = 2s;
  limits.stallTimeout = 1s;
  int ends = 0;
  FeedReader reader([&ends] { ++ends; });
  int handed = 0;
  const auto error = FeedDownload(limits).fetch(target, [&](std::string_view bytes) {
    ++handed;
    return reader.parse(bytes);
  });
  ASSERT_TRUE(error);
  EXPECT_FALSE(error->message.empty());
  EXPECT_FALSE(error->bodyStarted);
  EXPECT_FALSE(error->tooLarge);
  EXPECT_EQ(handed, 0);
  EXPECT_TRUE(reader.feeds().empty());
  EXPECT_EQ(ends, 0);
}

int closedPort() {
  SilentListener listener;  // closed again at once: nothing listens there afterwards
  return listener.port();
}

INSTANTIATE_TEST_SUITE_P(Failures, FeedDownloadFailureTest,
                         testing::Values(FailureRow{"ErrorPageIsNotRead", "/missing.xml"},
                                         FailureRow{"RefusedConnectionFails",
                                                    "http://127.0.0.1:" + std::to_string(closedPort()) + "/"},
                                         FailureRow{"SilentServerTimesOut", "", true},
                                         FailureRow{"FileAddressRefused", "file:///etc/passwd"},
                                         FailureRow{"RedirectToFileRefused", "/to-file.xml"},
                                         FailureRow{"OtherSchemeRefused", "ftp://127.0.0.1/feed.xml"}),
                         [](const testing::TestParamInfo<FailureRow>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace farrowcast
