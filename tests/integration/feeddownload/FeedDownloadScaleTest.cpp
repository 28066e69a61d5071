// The download against hostile and heavy bodies: the size cap, compressed bodies, and a sink that throws.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>

#include "feed/FeedDownload.h"
#include "feed/FeedReader.h"
#include "tests/support/Compression.h"
#include "tests/support/LoopbackHttpServer.h"

namespace farrowcast {
namespace {

using namespace std::chrono_literals;
using test::Compression;

const std::string kFeed =
    "<rss version=\"2.0\"><channel>\n<item><title>One</title></item>\n<item><title>Two</title></item>\n"
    "</channel></rss>\n";
const std::string kItem = "<item><title>Again</title></item>\n";

class FeedDownloadScaleTest : public testing::Test {
 protected:
  void SetUp() override {
    // Items without end, as fast as the client takes them.
    server_.server().Get("/endless.xml", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/rss+xml", [this](size_t, httplib::DataSink& sink) {
        std::string run = "<rss><channel>\n";
        for (int index = 0; index < 1000; ++index) {
          run += kItem;
        }
        while (!stopping_ && sink.is_writable()) {
          if (!sink.write(run.data(), run.size())) {
            break;
          }
          run.clear();
          for (int index = 0; index < 1000; ++index) {
            run += kItem;
          }
        }
        return false;
      });
    });
    server_.server().Get("/compressed.xml", [](const httplib::Request& request, httplib::Response& response) {
      const std::string encoding = request.get_param_value("encoding");
      response.set_header("Content-Encoding", encoding);
      response.set_content(
          test::compress(kFeed, encoding == "gzip" ? Compression::Gzip : Compression::Deflate),
          "application/rss+xml");
    });
    server_.server().Get("/bomb.xml", [](const httplib::Request&, httplib::Response& response) {
      // 4 MiB of white space inside the document, a few KB on the wire.
      response.set_header("Content-Encoding", "gzip");
      response.set_content(test::compress("<rss><channel>" + std::string(4 << 20, ' '), Compression::Gzip),
                           "application/rss+xml");
    });
    server_.server().Get("/plain.xml", [this](const httplib::Request& request, httplib::Response& response) {
      acceptEncoding_ = request.get_header_value("Accept-Encoding");
      response.set_content(kFeed, "application/rss+xml");
    });
    server_.start();
  }

  void TearDown() override {
    stopping_ = true;
    server_.stop();
  }

  std::string address(const std::string& path) const { return server_.url(path); }

  test::LoopbackHttpServer server_;
  std::atomic<bool> stopping_ = false;
  std::string acceptEncoding_;
};

std::vector<std::string> titles(const FeedReader& reader) {
  std::vector<std::string> result;
  for (const Episode& episode : reader.feeds()) {
    result.push_back(episode.title);
  }
  return result;
}

// An endless body ends at the cap like a cut transfer: an error after the body started, the records that
// ended before it kept, the document never finished.
TEST_F(FeedDownloadScaleTest, EndlessBodyStopsAtTheCap) {
  FeedDownloadLimits limits;
  limits.maxBodyBytes = 1 << 20;
  limits.totalTimeout = 30s;
  int ends = 0;
  FeedReader reader([&ends] { ++ends; });
  std::uint64_t lastProgress = 0;
  const auto error = FeedDownload(limits).read(address("/endless.xml"), reader, [&](std::uint64_t bytes) {
    lastProgress = bytes;
    return true;
  });
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->bodyStarted);
  EXPECT_NE(error->message.find("larger than 1048576 bytes"), std::string::npos) << error->message;
  EXPECT_TRUE(error->tooLarge);
  EXPECT_LE(lastProgress, limits.maxBodyBytes);
  EXPECT_GT(reader.feeds().size(), 1000u);
  EXPECT_LT(reader.feeds().size(), limits.maxBodyBytes / kItem.size());
  EXPECT_EQ(ends, 0);
}

// Inflated bytes count against the cap: a small body that inflates past it fails as an oversized one.
TEST_F(FeedDownloadScaleTest, DecompressionBombStopsAtTheCap) {
  FeedDownloadLimits limits;
  limits.maxBodyBytes = 1 << 20;
  FeedReader reader;
  const auto error = FeedDownload(limits).read(address("/bomb.xml"), reader);
  ASSERT_TRUE(error);
  EXPECT_NE(error->message.find("larger than"), std::string::npos) << error->message;
  EXPECT_TRUE(error->tooLarge);
  EXPECT_FALSE(reader.broken());
}

// Both encodings are asked for, and either body reads as the plain one does.
TEST_F(FeedDownloadScaleTest, AcceptsGzipAndDeflate) {
  FeedReader plain;
  ASSERT_FALSE(FeedDownload().read(address("/plain.xml"), plain));
  EXPECT_NE(acceptEncoding_.find("gzip"), std::string::npos) << acceptEncoding_;
  EXPECT_NE(acceptEncoding_.find("deflate"), std::string::npos) << acceptEncoding_;
  for (const char* encoding : {"gzip", "deflate"}) {
    SCOPED_TRACE(encoding);
    FeedReader reader;
    const auto error = FeedDownload().read(address("/compressed.xml?encoding=") + encoding, reader);
    ASSERT_FALSE(error) << error->message;
    EXPECT_FALSE(reader.broken());
    EXPECT_EQ(titles(reader), titles(plain));
    EXPECT_EQ(titles(reader), (std::vector<std::string>{"One\n", "Two\n"}));
  }
}

// What the sink throws comes out of fetch once the transfer has ended, never through curl's C frames.
TEST_F(FeedDownloadScaleTest, SinkExceptionComesOutOfFetch) {
  int calls = 0;
  EXPECT_THROW(FeedDownload().fetch(address("/endless.xml"),
                                    [&calls](std::string_view) -> bool {
                                      ++calls;
                                      throw std::length_error("no room");
                                    }),
               std::length_error);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace farrowcast
