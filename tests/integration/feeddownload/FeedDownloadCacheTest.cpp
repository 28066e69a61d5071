// The feed kept in the cache folder and revalidated with its server.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include "feed/FeedCache.h"
#include "feed/FeedDownload.h"
#include "feed/FeedReader.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

namespace farrowcast {
namespace {

using namespace std::chrono_literals;

const std::string kVersionOne =
    "<rss version=\"2.0\"><channel>\n<item><title>One</title>\n</item>\n<item><title>Two</title></item>\n"
    "</channel></rss>\n";
const std::string kVersionTwo =
    "<rss version=\"2.0\"><channel>\n<item><title>Three</title></item>\n</channel></rss>\n";
const std::string kLastModified = "Wed, 16 Dec 2026 10:00:00 GMT";

// How the server answers a request that is not a revalidation of the current version.
enum class Answer { Current, CutHalfWay, ServerError, Malformed, NoValidators };

// A feed server that knows one current version, answers 304 to a request naming it, and can be told to
// fail; it notes the validators each request sent.
class FeedDownloadCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    server_.server().Get("/feed.xml", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      ifNoneMatch_ = request.get_header_value("If-None-Match");
      ifModifiedSince_ = request.get_header_value("If-Modified-Since");
      if (answer_ != Answer::NoValidators) {
        response.set_header("ETag", etag_);
        response.set_header("Last-Modified", kLastModified);
      }
      if (ifNoneMatch_ == etag_) {
        response.status = 304;
        return;
      }
      switch (answer_) {
        case Answer::Current:
        case Answer::NoValidators:
          response.set_content(body_, "application/rss+xml");
          break;
        case Answer::CutHalfWay:
          // Claims the whole length and closes after half of it.
          response.set_content_provider(body_.size(), "application/rss+xml",
                                        [this](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset > 0) {
                                            return false;
                                          }
                                          sink.write(body_.data(), body_.size() / 2);
                                          return true;
                                        });
          break;
        case Answer::ServerError:
          response.status = 500;
          response.set_content(body_, "application/rss+xml");
          break;
        case Answer::Malformed:
          response.set_content("<rss><channel><item><title>Broken</title></item></rss>",
                               "application/rss+xml");
          break;
      }
    });
    server_.start();
  }

  void TearDown() override { server_.stop(); }

  void publish(const std::string& body, const std::string& etag, Answer answer = Answer::Current) {
    std::lock_guard lock(mutex_);
    body_ = body;
    etag_ = etag;
    answer_ = answer;
  }

  std::string address() const { return server_.url("/feed.xml"); }

  struct Read {
    std::vector<Episode> feeds;
    bool finished = false;
    std::optional<FeedDownloadError> error;
  };

  Read read() {
    FeedDownloadLimits limits;
    limits.cacheFolder = cache_.path() / "Farrowcast";
    limits.totalTimeout = 5s;
    Read result;
    FeedReader reader([&result] { result.finished = true; });
    result.error = FeedDownload(limits).read(address(), reader);
    result.feeds = reader.feeds();
    return result;
  }

  std::string sentIfNoneMatch() {
    std::lock_guard lock(mutex_);
    return ifNoneMatch_;
  }
  std::string sentIfModifiedSince() {
    std::lock_guard lock(mutex_);
    return ifModifiedSince_;
  }

  test::TempDir cache_;
  test::LoopbackHttpServer server_;
  std::mutex mutex_;
  std::string body_;
  std::string etag_;
  Answer answer_ = Answer::Current;
  std::string ifNoneMatch_;
  std::string ifModifiedSince_;
};

// The second read of an unchanged feed revalidates, gets a 304 and reads the kept copy: the same records
// and the same end of document as the first read.
TEST_F(FeedDownloadCacheTest, UnchangedFeedReadsTheKeptCopy) {
  publish(kVersionOne, "\"v1\"");
  const Read first = read();
  ASSERT_FALSE(first.error) << first.error->message;
  EXPECT_EQ(sentIfNoneMatch(), "");

  const Read second = read();
  ASSERT_FALSE(second.error) << second.error->message;
  EXPECT_EQ(sentIfNoneMatch(), "\"v1\"");
  EXPECT_EQ(sentIfModifiedSince(), kLastModified);
  EXPECT_EQ(second.feeds, first.feeds);
  EXPECT_TRUE(second.finished);
  ASSERT_EQ(second.feeds.size(), 2u);
  EXPECT_EQ(second.feeds[0].title, "One\n\n");
}

// A changed feed is read fresh and replaces the kept copy.
TEST_F(FeedDownloadCacheTest, ChangedFeedReplacesTheKeptCopy) {
  publish(kVersionOne, "\"v1\"");
  ASSERT_FALSE(read().error);
  publish(kVersionTwo, "\"v2\"");
  const Read changed = read();
  ASSERT_FALSE(changed.error) << changed.error->message;
  EXPECT_EQ(sentIfNoneMatch(), "\"v1\"");
  ASSERT_EQ(changed.feeds.size(), 1u);
  EXPECT_EQ(changed.feeds[0].title, "Three\n");
  const auto kept = FeedCache(cache_.path() / "Farrowcast").load(address());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->etag, "\"v2\"");
  EXPECT_EQ(kept->body, kVersionTwo);
}

struct KeepRow {
  const char* name;
  Answer answer;
};

class FeedDownloadCacheKeepTest : public FeedDownloadCacheTest,
                                  public testing::WithParamInterface<KeepRow> {};

// A download that does not bring a complete feed leaves the kept copy as it was: the next read still
// revalidates the last good one.
TEST_P(FeedDownloadCacheKeepTest, KeptCopyStays) {
  publish(kVersionOne, "\"v1\"");
  ASSERT_FALSE(read().error);
  publish(kVersionTwo, "\"v2\"", GetParam().answer);
  read();
  const auto kept = FeedCache(cache_.path() / "Farrowcast").load(address());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->etag, "\"v1\"");
  EXPECT_EQ(kept->body, kVersionOne);
}

INSTANTIATE_TEST_SUITE_P(Failures, FeedDownloadCacheKeepTest,
                         testing::Values(KeepRow{"CutTransferKeepsOldCopy", Answer::CutHalfWay},
                                         KeepRow{"ServerErrorKeepsOldCopy", Answer::ServerError},
                                         KeepRow{"MalformedFeedKeepsOldCopy", Answer::Malformed}),
                         [](const testing::TestParamInfo<KeepRow>& row) {
                           return std::string(row.param.name);
                         });

// A feed served without validators is not kept, so nothing is revalidated next time.
TEST_F(FeedDownloadCacheTest, FeedWithoutValidatorsIsNotKept) {
  publish(kVersionOne, "\"v1\"", Answer::NoValidators);
  ASSERT_FALSE(read().error);
  EXPECT_FALSE(FeedCache(cache_.path() / "Farrowcast").load(address()));
  const Read again = read();
  ASSERT_FALSE(again.error);
  EXPECT_EQ(sentIfNoneMatch(), "");
  EXPECT_EQ(again.feeds.size(), 2u);
}

// The kept copy belongs to its address: another address is fetched without validators.
TEST_F(FeedDownloadCacheTest, KeptCopyServesOnlyItsAddress) {
  test::TempDir folder;
  const FeedCache cache(folder.path());
  ASSERT_FALSE(cache.store("http://a.invalid/feed.xml", CachedFeed{"\"x\"", "", "<rss/>"}));
  EXPECT_FALSE(cache.load("http://b.invalid/feed.xml"));
  const auto kept = cache.load("http://a.invalid/feed.xml");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->etag, "\"x\"");
  EXPECT_EQ(kept->lastModified, "");
  EXPECT_EQ(kept->body, "<rss/>");
}

}  // namespace
}  // namespace farrowcast
