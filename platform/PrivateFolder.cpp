#include "platform/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace farrowcast {
namespace {

constexpr std::string_view kCacheDirTagComment =
    "# This file is a cache directory tag created by Farrowcast.\n"
    "# For information about cache directory tags, see https://bford.info/cachedir/\n";

std::string describe(std::string_view what, const std::filesystem::path& path, int error) {
  std::string text(what);
  text += ' ';
  text += path.string();
  text += ": ";
  text += std::strerror(error);
  return text;
}

// Closes the descriptor when it goes out of scope.
class FileDescriptor final {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and reports the error close gives, 0 on success.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

std::optional<std::string> makeFolder(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode))
      return describe("Not a folder:", path, ENOTDIR);
    return std::nullopt;
  }
  if (errno != ENOENT)
    return describe("Cannot reach", path, errno);
  if (path.has_parent_path() && path.parent_path() != path) {
    if (auto error = makeFolder(path.parent_path()))
      return error;
  }
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return describe("Cannot create", path, errno);
  return std::nullopt;
}

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::optional<std::string> syncFolder(const std::filesystem::path& path) {
  FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0)
    return describe("Cannot open", path, errno);
  if (::fsync(folder.get()) != 0 && errno != EINVAL)
    return describe("Cannot sync", path, errno);
  return std::nullopt;
}

std::optional<std::string> replaceInPreparedFolder(const std::filesystem::path& folder, std::string_view name,
                                                   std::string_view content) {
  const std::filesystem::path target = folder / name;
  // Built by appends: GCC 12 at -O3 reports a false -Wrestrict overlap on a chain of string operator+.
  std::string leaf;
  leaf.reserve(name.size() + 8);
  leaf += '.';
  leaf += name;
  leaf += ".XXXXXX";
  std::string pattern = (folder / leaf).string();
  // mkstemp creates the file 0600 with O_EXCL.
  FileDescriptor file(::mkostemp(pattern.data(), O_CLOEXEC));
  if (file.get() < 0)
    return describe("Cannot create a temporary file in", folder, errno);
  const std::filesystem::path temporary = pattern;
  auto fail = [&](std::string_view what, int error) {
    ::unlink(temporary.c_str());
    return describe(what, target, error);
  };
  if (::fchmod(file.get(), 0600) != 0)
    return fail("Cannot set the mode of", errno);
  if (!writeAll(file.get(), content))
    return fail("Cannot write", errno);
  if (::fsync(file.get()) != 0)
    return fail("Cannot sync", errno);
  if (const int error = file.close(); error != 0)
    return fail("Cannot close", error);
  if (::rename(temporary.c_str(), target.c_str()) != 0)
    return fail("Cannot rename over", errno);
  return syncFolder(folder);
}

}  // namespace

PrivateFolder::PrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}

std::optional<std::string> PrivateFolder::prepare() const {
  if (auto error = makeFolder(path_))
    return error;
  if (::chmod(path_.c_str(), 0700) != 0)
    return describe("Cannot set the mode of", path_, errno);
  struct stat info {};
  const std::filesystem::path tag = path_ / kCacheDirTagName;
  if (::stat(tag.c_str(), &info) == 0)
    return std::nullopt;
  std::string content(kCacheDirTagSignature);
  content += '\n';
  content += kCacheDirTagComment;
  return replaceInPreparedFolder(path_, kCacheDirTagName, content);
}

std::optional<std::string> PrivateFolder::readFile(std::string_view name) const {
  const std::filesystem::path file = path_ / name;
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0)
    return std::nullopt;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return std::nullopt;
  std::string content;
  std::vector<char> buffer(16384);
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return std::nullopt;
    }
    if (got == 0)
      break;
    content.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return content;
}

std::optional<std::string> PrivateFolder::replaceFile(std::string_view name, std::string_view content) const {
  if (auto error = prepare())
    return error;
  return replaceInPreparedFolder(path_, name, content);
}

bool PrivateFolder::removeFile(std::string_view name) const {
  const std::filesystem::path file = path_ / name;
  if (::unlink(file.c_str()) == 0 || errno == ENOENT)
    return true;
  return false;
}

}  // namespace farrowcast
