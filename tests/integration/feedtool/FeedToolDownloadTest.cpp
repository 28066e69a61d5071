#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "tests/support/LoopbackHttpServer.h"

namespace farrowcast {
namespace {

constexpr const char* kItems =
    "<rss><channel>\n"
    "<item><title>One</title><link>http://show.test/1.html</link>"
    "<pubDate>Tue, 02 Dec 2014 10:00:00 -0500</pubDate><enclosure url=\"http://show.test/1.mp3\"/></item>\n"
    "<item><title>Two</title><link>http://show.test/2.html</link>"
    "<pubDate>Tue, 02 Dec 2014 10:00:00 -0500</pubDate></item>\n";

struct ToolRun {
  int status = -1;
  std::string output;
};

// The tool as a producer runs it, on a feed served over loopback.
ToolRun check(const std::string& options, const std::string& address) {
  const std::string command =
      std::string(FARROWCAST_FEED_TOOL) + " " + options + " '" + address + "' 2>/dev/null";
  ToolRun result;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return result;
  }
  char buffer[4096];
  std::size_t length = 0;
  while ((length = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    result.output.append(buffer, length);
  }
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class FeedToolDownloadTest : public testing::Test {
 protected:
  void SetUp() override {
    server_.server().Get("/farrowcast.xml", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string(kItems) + "</channel></rss>\n", "application/rss+xml");
    });
    // Two items, then a description without end, as fast as the client takes it.
    server_.server().Get("/endless.xml", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/rss+xml", [this](size_t, httplib::DataSink& sink) {
        const std::string head = std::string(kItems) + "<item><title>Endless</title><description>";
        if (!sink.write(head.data(), head.size())) {
          return false;
        }
        const std::string run(64 * 1024, 'd');
        while (!stopping_ && sink.is_writable() && sink.write(run.data(), run.size())) {
        }
        return false;
      });
    });
    // Promises more than it sends, then closes: a connection lost in the middle of the third item.
    server_.server().Get("/cut.xml", [](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(100000, "application/rss+xml",
                                    [](size_t offset, size_t, httplib::DataSink& sink) {
                                      const std::string body = std::string(kItems) + "<item><title>Three";
                                      return offset == 0 && sink.write(body.data(), body.size());
                                    });
    });
    server_.start();
  }

  void TearDown() override {
    stopping_ = true;
    server_.stop();
  }

  test::LoopbackHttpServer server_;
  std::atomic<bool> stopping_ = false;
};

TEST_F(FeedToolDownloadTest, ServedFeedIsCheckedAsAFileIs) {
  const ToolRun run = check("--check", server_.url("/farrowcast.xml"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.output,
      "item 2 \"Two\": no audio (no enclosure with a url): the player opens empty\n2 items, 1 finding\n");
}

// The app's download stops at its cap and lists the items that ended before: a finding, not a failure.
TEST_F(FeedToolDownloadTest, EndlessFeedStopsAtTheCap) {
  const ToolRun run = check("--check", server_.url("/endless.xml"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.output,
      "item 2 \"Two\": no audio (no enclosure with a url): the player opens empty\n"
      "feed: larger than the app's download cap of 67108864 bytes: the app stops there and lists 2 items "
      "that ended before\n2 items, 2 findings\n");
}

// A download cut short cannot be checked to its end: status 2, and what was found before ends as a whole
// report.
TEST_F(FeedToolDownloadTest, CutDownloadEndsTheReportStarted) {
  const ToolRun text = check("--check", server_.url("/cut.xml"));
  EXPECT_EQ(text.status, 2);
  EXPECT_EQ(
      text.output,
      "item 2 \"Two\": no audio (no enclosure with a url): the player opens empty\n2 items, 1 finding\n");
  const ToolRun json = check("--check --json", server_.url("/cut.xml"));
  EXPECT_EQ(json.status, 2);
  EXPECT_TRUE(json.output.starts_with("{\n  \"findings\": [\n    {\n      \"kind\": \"no-audio\""))
      << json.output;
  EXPECT_TRUE(json.output.ends_with("\n    }\n  ],\n  \"items\": 2\n}\n")) << json.output;
}

// A feed that cannot be downloaded cannot be checked: status 2, nothing on stdout.
TEST_F(FeedToolDownloadTest, MissingFeedCannotBeRead) {
  const ToolRun run = check("--check --json", server_.url("/missing.xml"));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, "");
}

}  // namespace
}  // namespace farrowcast
