#include "tools/devserver/ShowHost.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <system_error>
#include <utility>

namespace farrowcast::devserver {
namespace {

namespace fs = std::filesystem;

bool isWithin(const fs::path& path, const fs::path& root) {
  const auto [rootEnd, pathIt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return rootEnd == root.end();
}

bool readSlice(const fs::path& file, std::uintmax_t offset, std::uintmax_t length, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return false;
  in.seekg(static_cast<std::streamoff>(offset));
  out.resize(length);
  in.read(out.data(), static_cast<std::streamsize>(length));
  return static_cast<std::uintmax_t>(in.gcount()) == length;
}

struct ByteRange {
  std::uintmax_t first = 0;
  std::uintmax_t last = 0;  // inclusive
};

// One parsed "bytes=" range against a file of `size` bytes; nothing when it is unsatisfiable.
// httplib gives -1 for an absent bound.
std::optional<ByteRange> satisfiable(std::pair<ssize_t, ssize_t> range, std::uintmax_t size) {
  if (size == 0)
    return std::nullopt;
  if (range.first < 0) {  // suffix: the last N bytes
    if (range.second <= 0)
      return std::nullopt;
    const auto n = std::min<std::uintmax_t>(static_cast<std::uintmax_t>(range.second), size);
    return ByteRange{size - n, size - 1};
  }
  const auto first = static_cast<std::uintmax_t>(range.first);
  if (first >= size)
    return std::nullopt;
  std::uintmax_t last = size - 1;
  if (range.second >= 0)
    last = std::min<std::uintmax_t>(static_cast<std::uintmax_t>(range.second), size - 1);
  if (last < first)
    return std::nullopt;
  return ByteRange{first, last};
}

}  // namespace

ShowHost::ShowHost(std::filesystem::path root) {
  std::error_code error;
  root_ = fs::weakly_canonical(fs::absolute(root, error), error);
  if (error)
    root_ = std::move(root);
}

void ShowHost::mount(httplib::Server& server) {
  // HEAD is answered by the GET handler; httplib leaves the body out.
  server.Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
    serve(request, response);
  });
}

std::optional<std::filesystem::path> ShowHost::resolve(std::string_view requestPath) const {
  // httplib hands over the path percent-decoded, so "%2e%2e" arrives here as "..".
  if (requestPath.empty() || requestPath.front() != '/' || requestPath.find('\0') != std::string_view::npos)
    return std::nullopt;
  const fs::path relative = fs::path(std::string(requestPath.substr(1))).relative_path();
  for (const auto& part : relative) {
    if (part == "..")
      return std::nullopt;
  }
  fs::path candidate = root_ / relative;
  std::error_code error;
  if (fs::is_directory(candidate, error))
    candidate /= "index.html";
  // Resolving links before the check keeps a link inside the root from reaching outside it.
  const fs::path real = fs::canonical(candidate, error);
  if (error || !isWithin(real, root_) || !fs::is_regular_file(real, error))
    return std::nullopt;
  return real;
}

std::string ShowHost::contentType(const std::filesystem::path& file) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes{{
      {".xml", "application/rss+xml; charset=utf-8"},
      {".html", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".mp3", "audio/mpeg"},
      {".wav", "audio/wav"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".txt", "text/plain; charset=utf-8"},
      {".json", "application/json"},
      {".js", "text/javascript"},
      {".ico", "image/x-icon"},
  }};
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [suffix, type] : kTypes) {
    if (extension == suffix)
      return std::string(type);
  }
  return "application/octet-stream";
}

void ShowHost::serve(const httplib::Request& request, httplib::Response& response) const {
  const auto file = resolve(request.path);
  if (!file) {
    response.status = 404;
    response.set_content("Not found\n", "text/plain; charset=utf-8");
    return;
  }
  std::error_code error;
  const std::uintmax_t size = fs::file_size(*file, error);
  if (error) {
    response.status = 404;
    return;
  }
  const std::string type = contentType(*file);
  response.set_header("Accept-Ranges", "bytes");

  std::optional<ByteRange> range;
  if (request.ranges.size() == 1) {
    range = satisfiable(request.ranges.front(), size);
    if (!range) {
      response.status = 416;
      response.set_header("Content-Range", "bytes */" + std::to_string(size));
      return;
    }
  }
  // httplib 0.11 would cut the body again and report the unclamped end in Content-Range, so the range
  // is answered here and the parsed ranges are dropped. Several ranges get the whole file, which the
  // protocol allows. The request object is not const where httplib owns it.
  const_cast<httplib::Request&>(request).ranges.clear();

  std::string body;
  const std::uintmax_t offset = range ? range->first : 0;
  const std::uintmax_t length = range ? range->last - range->first + 1 : size;
  if (!readSlice(*file, offset, length, body)) {
    response.status = 500;
    return;
  }
  if (range) {
    response.status = 206;
    response.set_header("Content-Range", "bytes " + std::to_string(range->first) + "-" +
                                             std::to_string(range->last) + "/" + std::to_string(size));
  } else {
    response.status = 200;
  }
  response.set_header("Content-Type", type);
  response.body = std::move(body);
}

}  // namespace farrowcast::devserver
