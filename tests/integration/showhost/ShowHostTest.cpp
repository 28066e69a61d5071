/*
 * Checks ShowHost over real HTTP. Before each test it builds a fresh show folder in a temporary
 * directory, with a secret file beside it and symlinks inside it that point out. It then mounts
 * the host on a loopback server that tests reach through httplib clients. Parameterised suites
 * give tables of content types, byte ranges and refused paths. Refused paths are also passed to
 * resolve directly, so the refusal is shown to come from path resolution itself and not only from
 * the HTTP layer.
 */
#include "tools/devserver/ShowHost.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <memory>
#include <string>

#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

namespace farrowcast {
namespace {

namespace fs = std::filesystem;
using devserver::ShowHost;

// Written only outside the root; a refused answer must not contain it.
constexpr const char* kSecret = "not for the show\n";

void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // The temporary stream is flushed and closed at the end of this statement, before the file is
  // read back.
  std::ofstream(path, std::ios::binary) << bytes;
}

// 1000 fixed bytes in which a shifted slice differs from the right one: byte 100 is 700 % 251 =
// 198. Range checks compare against substrings of this same output.
std::string audioBytes() {
  std::string bytes(1000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

// A show folder with a feed, pages and audio, a secret beside it, and links that point out of it.
class ShowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root is a subfolder, so secret.txt and elsewhere sit beside it, out of the host's reach
    // except through the two symlinks.
    root_ = dir_.file("show");
    writeFile(root_ / "farrowcast.xml", "<rss version=\"2.0\"><channel/></rss>\n");
    writeFile(root_ / "index.html", "<!doctype html><title>Show</title>\n");
    writeFile(root_ / "style.css", "body { margin: 0 }\n");
    writeFile(root_ / "audio" / "one.mp3", audioBytes());
    writeFile(root_ / "episodes" / "index.html", "<!doctype html><title>Episodes</title>\n");
    writeFile(root_ / "empty.mp3", "");
    writeFile(dir_.file("secret.txt"), kSecret);
    writeFile(dir_.file("elsewhere") / "secret.txt", kSecret);
    fs::create_symlink(dir_.file("secret.txt"), root_ / "leak.txt");
    fs::create_directory_symlink(dir_.file("elsewhere"), root_ / "outside");

    // Routes are mounted before start, so the first request already finds them.
    host_ = std::make_unique<ShowHost>(root_);
    host_->mount(server_.server());
    server_.start();
  }
  void TearDown() override { server_.stop(); }

  httplib::Client client() {
    httplib::Client c("127.0.0.1", server_.port());
    // With URL encoding off, paths such as "%2e%2e" reach the server exactly as written.
    c.set_url_encode(false);  // send paths exactly as written
    // Keep-alive is off, so each request uses its own connection and the request after a stop
    // cannot ride an open one.
    c.set_keep_alive(false);
    return c;
  }

  // Members are destroyed in reverse order, so the server goes first, then the host, and the
  // temporary directory last.
  test::TempDir dir_;
  fs::path root_;
  std::unique_ptr<ShowHost> host_;
  test::LoopbackHttpServer server_;
};

struct FileRow {
  const char* name;
  const char* path;
  // Used to read the expected bytes from disk.
  const char* file;  // under the root
  const char* contentType;
};

// Lets gtest print a row by its name instead of its raw bytes.
void PrintTo(const FileRow& row, std::ostream* os) {
  *os << row.name;
}

class ShowHostFileTest : public ShowHostTest, public ::testing::WithParamInterface<FileRow> {};

// Every kind of show file comes back whole with the type a browser or player needs.
TEST_P(ShowHostFileTest, ServesWholeFileWithItsType) {
  const FileRow& row = GetParam();
  auto c = client();
  auto result = c.Get(row.path);
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->get_header_value("Content-Type"), row.contentType);
  std::ifstream in(root_ / row.file, std::ios::binary);
  // For empty.mp3 the expected body is empty, so a 200 with no bytes passes.
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(result->body, expected);
}

// The name generator makes each case end in the row's name, such as ".../Feed".
INSTANTIATE_TEST_SUITE_P(
    Files, ShowHostFileTest,
    ::testing::Values(
        FileRow{"Feed", "/farrowcast.xml", "farrowcast.xml", "application/rss+xml; charset=utf-8"},
        FileRow{"SiteRootIsIndexPage", "/", "index.html", "text/html; charset=utf-8"},
        FileRow{"FolderIsItsIndexPage", "/episodes", "episodes/index.html", "text/html; charset=utf-8"},
        FileRow{"StyleSheet", "/style.css", "style.css", "text/css; charset=utf-8"},
        FileRow{"AudioAsMpegNotMp3", "/audio/one.mp3", "audio/one.mp3", "audio/mpeg"},
        FileRow{"EmptyFile", "/empty.mp3", "empty.mp3", "audio/mpeg"}),
    [](const auto& row) { return std::string(row.param.name); });

struct RangeRow {
  const char* name;
  const char* range;
  int status;
  const char* contentRange;
  // first and count index into audioBytes() and matter only for 206.
  size_t first;  // expected bytes, when status is 206
  size_t count;
};

void PrintTo(const RangeRow& row, std::ostream* os) {
  *os << row.name;
}

class ShowHostRangeTest : public ShowHostTest, public ::testing::WithParamInterface<RangeRow> {};

// A player's single byte range gets exactly those bytes and a Content-Range it can trust.
TEST_P(ShowHostRangeTest, AnswersOneByteRange) {
  const RangeRow& row = GetParam();
  auto c = client();
  auto result = c.Get("/audio/one.mp3", {{"Range", row.range}});
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->status, row.status);
  EXPECT_EQ(result->get_header_value("Content-Range"), row.contentRange);
  if (row.status == 206) {
    // A correct body also checks that the length in Content-Length matches the slice.
    EXPECT_EQ(result->body, audioBytes().substr(row.first, row.count));
    EXPECT_EQ(result->get_header_value("Content-Length"), std::to_string(row.count));
  } else {
    // A 416 carries no audio.
    EXPECT_TRUE(result->body.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, ShowHostRangeTest,
    ::testing::Values(RangeRow{"Middle", "bytes=100-199", 206, "bytes 100-199/1000", 100, 100},
                      RangeRow{"OpenEnd", "bytes=900-", 206, "bytes 900-999/1000", 900, 100},
                      RangeRow{"Suffix", "bytes=-10", 206, "bytes 990-999/1000", 990, 10},
                      RangeRow{"SuffixLongerThanFile", "bytes=-5000", 206, "bytes 0-999/1000", 0, 1000},
                      RangeRow{"EndPastFileIsClamped", "bytes=990-5000", 206, "bytes 990-999/1000", 990, 10},
                      RangeRow{"FirstByteOnly", "bytes=0-0", 206, "bytes 0-0/1000", 0, 1},
                      RangeRow{"StartAtEndOfFile", "bytes=1000-", 416, "bytes */1000", 0, 0},
                      RangeRow{"StartPastEndOfFile", "bytes=5000-6000", 416, "bytes */1000", 0, 0},
                      RangeRow{"EmptySuffix", "bytes=-0", 416, "bytes */1000", 0, 0}),
    [](const auto& row) { return std::string(row.param.name); });

// Several ranges at once are answered with the whole file rather than a wrong slice.
TEST_F(ShowHostTest, AnswersSeveralRangesWithWholeFile) {
  auto c = client();
  // The two ranges ask for bytes 0 to 9 and 20 to 29; one slice could not answer both, so the
  // whole file comes back with status 200.
  auto result = c.Get("/audio/one.mp3", {{"Range", "bytes=0-9,20-29"}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, audioBytes());
}

// HEAD tells a player the size and that ranges work, without sending the audio.
TEST_F(ShowHostTest, HeadGivesSizeAndRangeSupportWithoutBody) {
  auto c = client();
  auto result = c.Head("/audio/one.mp3");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  // Content-Length is the file size even though no body is sent.
  EXPECT_EQ(result->get_header_value("Content-Length"), "1000");
  EXPECT_EQ(result->get_header_value("Accept-Ranges"), "bytes");
  EXPECT_EQ(result->get_header_value("Content-Type"), "audio/mpeg");
  EXPECT_TRUE(result->body.empty());

  auto missing = c.Head("/audio/none.mp3");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

struct RefusedRow {
  const char* name;
  const char* path;
};

void PrintTo(const RefusedRow& row, std::ostream* os) {
  *os << row.name;
}

class ShowHostRefusedTest : public ShowHostTest, public ::testing::WithParamInterface<RefusedRow> {};

// Missing files and every way out of the show folder end in 404, never in a file from elsewhere.
TEST_P(ShowHostRefusedTest, RefusesWithNotFound) {
  const RefusedRow& row = GetParam();
  auto c = client();
  auto result = c.Get(row.path);
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->status, 404);
  EXPECT_EQ(result->body.find(kSecret), std::string::npos);
  // resolve must refuse as well, not only the HTTP answer.
  EXPECT_FALSE(host_->resolve(row.path).has_value());
}

// The cases cover plain, encoded and upper-case encoded dot-dot, encoded slashes, a leading double
// slash, an encoded NUL, and symlinks to a file and a folder outside.
INSTANTIATE_TEST_SUITE_P(Paths, ShowHostRefusedTest,
                         ::testing::Values(RefusedRow{"MissingFile", "/audio/none.mp3"},
                                           RefusedRow{"MissingFolder", "/nowhere/index.html"},
                                           RefusedRow{"DotDot", "/../secret.txt"},
                                           RefusedRow{"DotDotAfterFolder", "/audio/../../secret.txt"},
                                           RefusedRow{"EncodedDotDot", "/%2e%2e/secret.txt"},
                                           RefusedRow{"EncodedUpperDotDot",
                                                      "/audio/%2E%2E/%2E%2E/secret.txt"},
                                           RefusedRow{"EncodedSlashes", "/..%2f..%2fsecret.txt"},
                                           RefusedRow{"DoubleSlashAbsolute", "//etc/passwd"},
                                           RefusedRow{"EncodedNul", "/farrowcast.xml%00.html"},
                                           RefusedRow{"LinkToFileOutside", "/leak.txt"},
                                           RefusedRow{"LinkToFolderOutside", "/outside/secret.txt"}),
                         [](const auto& row) { return std::string(row.param.name); });

// A dot-dot that stays inside the folder is still refused: paths are never walked upward.
TEST_F(ShowHostTest, RefusesDotDotEvenInsideRoot) {
  EXPECT_TRUE(host_->resolve("/audio/one.mp3").has_value());
  // "/audio/../style.css" would land on a real file inside the root, yet it is refused, as is a
  // path without its leading slash.
  EXPECT_FALSE(host_->resolve("/audio/../style.css").has_value());
  EXPECT_FALSE(host_->resolve("relative.css").has_value());
}

}  // namespace
}  // namespace farrowcast
