// The feed kept in the cache folder and revalidated with its server.
#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>

#include "feed/FeedCache.h"
#include "feed/FeedDownload.h"
#include "feed/FeedReader.h"
#include "tests/support/FileBytes.h"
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

namespace fs = std::filesystem;

using test::readBytes;
using test::writeBytes;

// The demo show's feed: twenty items, pretty-printed as a real show's feed is.
std::string demoFeed() {
  return readBytes(fs::path(FARROWCAST_SOURCE_DIR) / "resources/demo/farrowcast.xml");
}

// What is left of the kept copy after a damaged one was met.
enum class Afterwards { KeptWholeAgain, LeftAsItWas };

struct DamageRow {
  const char* name;
  // Damages the kept copy (the file "feed" in folder); false when it cannot be done here.
  std::function<bool(const fs::path& folder, const fs::path& file)> damage;
  Afterwards afterwards;
};

class FeedDownloadCacheDamageTest : public FeedDownloadCacheTest,
                                    public testing::WithParamInterface<DamageRow> {};

constexpr uid_t kOtherUser = 65534;

// A kept copy that does not match its length and digest, or that others could have placed or changed, is
// not revalidated: the feed is downloaded whole and every episode is read.
TEST_P(FeedDownloadCacheDamageTest, FeedIsDownloadedWhole) {
  const std::string feed = demoFeed();
  publish(feed, "\"v1\"");
  const Read first = read();
  ASSERT_FALSE(first.error) << first.error->message;
  ASSERT_EQ(first.feeds.size(), 20u);
  const fs::path folder = cache_.path() / "Farrowcast";
  const fs::path file = folder / "feed";
  if (!GetParam().damage(folder, file)) {
    GTEST_SKIP() << "cannot damage the copy that way here";
  }
  const std::string damaged = readBytes(file);

  const Read again = read();
  ASSERT_FALSE(again.error) << again.error->message;
  EXPECT_EQ(sentIfNoneMatch(), "");
  EXPECT_EQ(sentIfModifiedSince(), "");
  EXPECT_EQ(again.feeds, first.feeds);
  EXPECT_TRUE(again.finished);
  if (GetParam().afterwards == Afterwards::LeftAsItWas) {
    EXPECT_EQ(readBytes(file), damaged);
  } else {
    const auto kept = FeedCache(folder).load(address());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->body, feed);
    EXPECT_EQ(read().feeds.size(), 20u);
    EXPECT_EQ(sentIfNoneMatch(), "\"v1\"");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, FeedDownloadCacheDamageTest,
    testing::Values(
        DamageRow{"cut_short_body_is_fetched_whole",
                  [](const fs::path&, const fs::path& file) {
                    fs::resize_file(file, fs::file_size(file) - 9000);
                    return true;
                  },
                  Afterwards::KeptWholeAgain},
        DamageRow{"changed_byte_is_fetched_whole",
                  [](const fs::path&, const fs::path& file) {
                    std::string bytes = readBytes(file);
                    bytes[bytes.size() / 2] ^= 0x20;
                    writeBytes(file, bytes);
                    return true;
                  },
                  Afterwards::KeptWholeAgain},
        DamageRow{"longer_body_is_fetched_whole",
                  [](const fs::path&, const fs::path& file) {
                    writeBytes(file, readBytes(file) + "<!-- more -->\n");
                    return true;
                  },
                  Afterwards::KeptWholeAgain},
        DamageRow{"copy_kept_without_digest_is_fetched_whole",
                  [](const fs::path&, const fs::path& file) {
                    // The layout kept before lengths and digests: validators, then the body.
                    const std::string bytes = readBytes(file);
                    std::string_view rest = bytes;
                    std::string header;
                    for (int line = 0; line < 6; ++line) {
                      const auto end = rest.find('\n');
                      if (line == 0) {
                        header += "farrowcast feed cache 1\n";
                      } else if (line < 4) {
                        header += std::string(rest.substr(0, end + 1));
                      }
                      rest.remove_prefix(end + 1);
                    }
                    writeBytes(file, header + std::string(rest.substr(0, rest.size() / 3)));
                    return true;
                  },
                  Afterwards::KeptWholeAgain},
        DamageRow{"garbage_is_fetched_whole",
                  [](const fs::path&, const fs::path& file) {
                    writeBytes(file, std::string(5000, '\xff'));
                    return true;
                  },
                  Afterwards::KeptWholeAgain},
        DamageRow{"file_others_can_write_is_not_read",
                  [](const fs::path&, const fs::path& file) { return ::chmod(file.c_str(), 0666) == 0; },
                  Afterwards::KeptWholeAgain},
        DamageRow{"file_of_another_user_is_not_read",
                  [](const fs::path&, const fs::path& file) {
                    return ::chown(file.c_str(), kOtherUser, kOtherUser) == 0;
                  },
                  Afterwards::KeptWholeAgain},
        DamageRow{"folder_others_can_write_is_neither_read_nor_written",
                  [](const fs::path& folder, const fs::path&) { return ::chmod(folder.c_str(), 0777) == 0; },
                  Afterwards::LeftAsItWas},
        DamageRow{"folder_of_another_user_is_neither_read_nor_written",
                  [](const fs::path& folder, const fs::path&) {
                    return ::chown(folder.c_str(), kOtherUser, kOtherUser) == 0;
                  },
                  Afterwards::LeftAsItWas}),
    [](const testing::TestParamInfo<DamageRow>& row) { return std::string(row.param.name); });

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
