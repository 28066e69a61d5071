#include "platform/PrivateFolder.h"

#include <fcntl.h>
#include <sys/file.h>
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

StoreError failed(std::string_view what, const std::filesystem::path& path, int error) {
  std::string text(what);
  text += ' ';
  text += path.string();
  text += ": ";
  text += std::strerror(error);
  return StoreError{StoreError::Kind::Failed, std::move(text)};
}

std::optional<StoreError> makeFolder(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode))
      return failed("Not a folder:", path, ENOTDIR);
    return std::nullopt;
  }
  if (errno != ENOENT)
    return failed("Cannot reach", path, errno);
  if (path.has_parent_path() && path.parent_path() != path) {
    if (auto error = makeFolder(path.parent_path()))
      return error;
  }
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return failed("Cannot create", path, errno);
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

std::optional<StoreError> syncFolder(const std::filesystem::path& path) {
  FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.isOpen())
    return failed("Cannot open", path, errno);
  if (::fsync(folder.get()) != 0 && errno != EINVAL)
    return failed("Cannot sync", path, errno);
  return std::nullopt;
}

enum class Placing { Replace, CreateOnly };

// The content goes to a fresh temporary file (mkostemp: O_EXCL, 0600, never a link) that is synced and
// then put in place by one rename or link, so the target is never written in place.
std::optional<StoreError> placeInPreparedFolder(const std::filesystem::path& folder, std::string_view name,
                                                std::string_view content, Placing placing) {
  const std::filesystem::path target = folder / name;
  // Built by appends: GCC 12 at -O3 reports a false -Wrestrict overlap on a chain of string operator+.
  std::string leaf;
  leaf.reserve(name.size() + 8);
  leaf += '.';
  leaf += name;
  leaf += ".XXXXXX";
  std::string pattern = (folder / leaf).string();
  FileDescriptor file(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!file.isOpen())
    return failed("Cannot create a temporary file in", folder, errno);
  const std::filesystem::path temporary = pattern;
  auto fail = [&](std::string_view what, int error) {
    ::unlink(temporary.c_str());
    return failed(what, target, error);
  };
  if (::fchmod(file.get(), 0600) != 0)
    return fail("Cannot set the mode of", errno);
  if (!writeAll(file.get(), content))
    return fail("Cannot write", errno);
  if (::fsync(file.get()) != 0)
    return fail("Cannot sync", errno);
  if (const int error = file.close(); error != 0)
    return fail("Cannot close", error);
  if (placing == Placing::Replace) {
    if (::rename(temporary.c_str(), target.c_str()) != 0)
      return fail("Cannot rename over", errno);
  } else {
    // link() never replaces what is there: the one creation that wins is whole.
    if (::link(temporary.c_str(), target.c_str()) != 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      if (error == EEXIST)
        return StoreError{StoreError::Kind::AlreadyExists, "Already there: " + target.string()};
      return failed("Cannot create", target, error);
    }
    ::unlink(temporary.c_str());
  }
  return syncFolder(folder);
}

}  // namespace

PrivateFolder::PrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}

std::optional<StoreError> PrivateFolder::prepare() const {
  if (auto error = makeFolder(path_))
    return error;
  if (::chmod(path_.c_str(), 0700) != 0)
    return failed("Cannot set the mode of", path_, errno);
  struct stat info {};
  const std::filesystem::path tag = path_ / kCacheDirTagName;
  if (::lstat(tag.c_str(), &info) == 0)
    return std::nullopt;
  std::string content(kCacheDirTagSignature);
  content += '\n';
  content += kCacheDirTagComment;
  return placeInPreparedFolder(path_, kCacheDirTagName, content, Placing::Replace);
}

StoreResult<std::string> PrivateFolder::readFile(std::string_view name) const {
  const std::filesystem::path file = path_ / name;
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the type is checked before any read.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!fd.isOpen()) {
    const int error = errno;
    StoreError result = failed("Cannot open", file, error);
    if (error == ENOENT)
      result.kind = StoreError::Kind::NotFound;  // only a missing file is not there; anything else failed
    return result;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0)
    return failed("Cannot inspect", file, errno);
  if (!S_ISREG(info.st_mode))
    return StoreError{StoreError::Kind::Failed, "Not a regular file: " + file.string()};
  std::string content;
  std::vector<char> buffer(16384);
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return failed("Cannot read", file, errno);
    }
    if (got == 0)
      break;
    content.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return content;
}

std::optional<StoreError> PrivateFolder::replaceFile(std::string_view name, std::string_view content) const {
  if (auto error = prepare())
    return error;
  return placeInPreparedFolder(path_, name, content, Placing::Replace);
}

std::optional<StoreError> PrivateFolder::createFile(std::string_view name, std::string_view content) const {
  if (auto error = prepare())
    return error;
  return placeInPreparedFolder(path_, name, content, Placing::CreateOnly);
}

std::optional<StoreError> PrivateFolder::removeFile(std::string_view name) const {
  const std::filesystem::path file = path_ / name;
  if (::unlink(file.c_str()) == 0 || errno == ENOENT)
    return std::nullopt;
  return failed("Cannot remove", file, errno);
}

StoreResult<FileDescriptor> PrivateFolder::lock(std::string_view name, Wait wait) const {
  if (auto error = prepare())
    return *error;
  const std::filesystem::path file = path_ / name;
  FileDescriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  if (!fd.isOpen())
    return failed("Cannot open", file, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return StoreError{StoreError::Kind::Failed, "Not a regular file: " + file.string()};
  const int operation = LOCK_EX | (wait == Wait::DontBlock ? LOCK_NB : 0);
  while (::flock(fd.get(), operation) != 0) {
    if (errno == EINTR)
      continue;
    if (errno == EWOULDBLOCK)
      return StoreError{StoreError::Kind::AlreadyExists, "Locked elsewhere: " + file.string()};
    return failed("Cannot lock", file, errno);
  }
  return fd;
}

}  // namespace farrowcast
