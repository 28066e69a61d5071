/*
 * Keeps a per-user folder of files, checking and writing through open descriptors. openPrepared
 * creates missing folders, opens and checks the folder, narrows it to 0700 and writes the backup
 * tag; replaceFile, createFile and lock start there, while readFile and removeFile only open an
 * existing folder. Writes go through placeInFolder, which fills a uniquely named temporary file
 * and then renames or links it into place. Errors travel as StoreError values, with ENOENT alone
 * mapped to NotFound.
 */
#include "platform/PrivateFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace farrowcast {
namespace {

// Written after the signature line and a line feed to make up the tag file's content.
constexpr std::string_view kCacheDirTagComment =
    "# This file is a cache directory tag created by Farrowcast.\n"
    "# For information about cache directory tags, see https://bford.info/cachedir/\n";

// The reason is what, the path and the system's text for the error, as "Cannot open /a/b: " plus
// that text; the kind is Failed, and callers change it where needed.
StoreError failed(std::string_view what, const std::filesystem::path& path, int error) {
  std::string text(what);
  text += ' ';
  text += path.string();
  text += ": ";
  text += std::strerror(error);
  return StoreError{StoreError::Kind::Failed, std::move(text)};
}

// Creates missing parents first, recursing upward until stat finds something or the path has no
// other parent ("/" is its own). An existing folder is accepted as it is, and so is EEXIST from
// mkdir, which covers a folder made by another process between stat and mkdir.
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

// write may take fewer bytes than offered, so the loop moves past what it took and retries after a
// signal; on failure errno still holds the cause for the caller.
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

// Others may not have placed or changed what is read or written here: what was opened must be the user's
// and writable by no one else. Checked on the open descriptor, so a swap after the check changes nothing.
std::optional<StoreError> checkOwnership(int fd, const std::filesystem::path& path) {
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    return failed("Cannot inspect", path, errno);
  if (info.st_uid != ::geteuid())
    return StoreError{StoreError::Kind::Failed, "Not the user's: " + path.string()};
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return StoreError{StoreError::Kind::Failed, "Others can write: " + path.string()};
  return std::nullopt;
}

// The folder opened (a link to it is followed: what it leads to is checked), when it is the user's alone.
StoreResult<FileDescriptor> openFolder(const std::filesystem::path& path) {
  // O_DIRECTORY makes a path that is not a folder fail here with ENOTDIR, which stays Failed.
  FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.isOpen()) {
    const int error = errno;
    StoreError result = failed("Cannot open", path, error);
    if (error == ENOENT)
      result.kind = StoreError::Kind::NotFound;
    return result;
  }
  if (auto error = checkOwnership(folder.get(), path))
    return *error;
  return folder;
}

// A name for a temporary file beside target, unlikely to be taken; O_EXCL settles the rest.
std::string temporaryName(std::string_view name) {
  // Each of eight random bytes picks one of 36 lower-case letters and digits, so the name "feed"
  // gets ".feed." plus eight such characters: hidden by the leading dot, and 14 characters, the
  // reserved size.
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  unsigned char random[8] = {};
  // When getrandom fails or returns fewer bytes, the steady clock's reading fills the bytes
  // instead; a repeated name is then absorbed by the retry loop.
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    const auto clock =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::memcpy(random, &clock, sizeof random);
  }
  // Built by appends: GCC 12 at -O3 reports a false -Wrestrict overlap on a chain of string operator+.
  std::string leaf;
  leaf.reserve(name.size() + 10);
  leaf += '.';
  leaf += name;
  leaf += '.';
  for (const unsigned char byte : random)
    leaf += kDigits[byte % (sizeof kDigits - 1)];
  return leaf;
}

enum class Placing { Replace, CreateOnly };

// The content goes to a fresh temporary file (O_EXCL, 0600, never a link) that is synced and then put in
// place by one rename or link inside the opened folder, so the target is never written in place.
std::optional<StoreError> placeInFolder(int folderFd, const std::filesystem::path& folder,
                                        std::string_view name, std::string_view content, Placing placing) {
  const std::filesystem::path target = folder / name;
  std::string temporary;
  FileDescriptor file;
  // Up to 16 names are tried; only EEXIST, a name already taken, leads to another try, and any
  // other error stops the loop with errno still set for the message below.
  for (int attempt = 0; attempt < 16 && !file.isOpen(); ++attempt) {
    temporary = temporaryName(name);
    file = FileDescriptor(
        ::openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.isOpen() && errno != EEXIST)
      break;
  }
  if (!file.isOpen())
    return failed("Cannot create a temporary file in", folder, errno);
  // Each failure after creation removes the temporary file, so no stray file is left, and reports
  // against the target's path.
  auto fail = [&](std::string_view what, int error) {
    ::unlinkat(folderFd, temporary.c_str(), 0);
    return failed(what, target, error);
  };
  // The creation mode is narrowed by the umask; fchmod sets 0600 exactly.
  if (::fchmod(file.get(), 0600) != 0)
    return fail("Cannot set the mode of", errno);
  if (!writeAll(file.get(), content))
    return fail("Cannot write", errno);
  // Synced before it is put in place, so that after a crash the target name never points at
  // content not yet on disk.
  if (::fsync(file.get()) != 0)
    return fail("Cannot sync", errno);
  if (const int error = file.close(); error != 0)
    return fail("Cannot close", error);
  const std::string leaf(name);
  if (placing == Placing::Replace) {
    // renameat replaces the target in one step, so readers see the old file or the new one; a link
    // at the target is replaced, not followed.
    if (::renameat(folderFd, temporary.c_str(), folderFd, leaf.c_str()) != 0)
      return fail("Cannot rename over", errno);
  } else {
    // link() never replaces what is there: the one creation that wins is whole.
    if (::linkat(folderFd, temporary.c_str(), folderFd, leaf.c_str(), 0) != 0) {
      const int error = errno;
      ::unlinkat(folderFd, temporary.c_str(), 0);
      // EEXIST means something already holds the name: it is left as it is and reported as
      // AlreadyExists.
      if (error == EEXIST)
        return StoreError{StoreError::Kind::AlreadyExists, "Already there: " + target.string()};
      return failed("Cannot create", target, error);
    }
    ::unlinkat(folderFd, temporary.c_str(), 0);
  }
  // Syncing the folder makes the new name itself durable; EINVAL, returned where a descriptor does
  // not support syncing, is taken as done.
  if (::fsync(folderFd) != 0 && errno != EINVAL)
    return failed("Cannot sync", folder, errno);
  return std::nullopt;
}

}  // namespace

PrivateFolder::PrivateFolder(std::filesystem::path path, Backups backups)
    : path_(std::move(path)), backups_(backups) {}

// The folder must exist before it can be opened, and its ownership is checked on the open
// descriptor before fchmod narrows it, so fchmod only runs on a folder that passed the check.
StoreResult<FileDescriptor> PrivateFolder::openPrepared() const {
  if (auto error = makeFolder(path_))
    return *error;
  StoreResult<FileDescriptor> opened = openFolder(path_);
  auto* folder = std::get_if<FileDescriptor>(&opened);
  if (folder == nullptr)
    return opened;
  if (::fchmod(folder->get(), 0700) != 0)
    return failed("Cannot set the mode of", path_, errno);
  struct stat info {};
  // The tag is written only when nothing is found under its name; whatever is already there is
  // left untouched.
  if (backups_ == Backups::Excluded &&
      ::fstatat(folder->get(), kCacheDirTagName, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    std::string content(kCacheDirTagSignature);
    content += '\n';
    content += kCacheDirTagComment;
    if (auto error = placeInFolder(folder->get(), path_, kCacheDirTagName, content, Placing::Replace))
      return *error;
  }
  return opened;
}

std::optional<StoreError> PrivateFolder::prepare() const {
  // Only the outcome is kept; the opened descriptor is dropped when folder goes out of scope.
  StoreResult<FileDescriptor> folder = openPrepared();
  if (auto* error = std::get_if<StoreError>(&folder))
    return std::move(*error);
  return std::nullopt;
}

StoreResult<std::string> PrivateFolder::readFile(std::string_view name, std::size_t maxBytes) const {
  const std::filesystem::path file = path_ / name;
  // Opens the folder without preparing it, so reading never creates anything; a missing folder
  // gives NotFound just as a missing file does.
  StoreResult<FileDescriptor> opened = openFolder(path_);
  const auto* folder = std::get_if<FileDescriptor>(&opened);
  if (folder == nullptr) {
    StoreError error = std::get<StoreError>(std::move(opened));
    return error;
  }
  const std::string leaf(name);
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the type is checked before any read.
  FileDescriptor fd(
      ::openat(folder->get(), leaf.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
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
  // The type is checked before any read, so a FIFO or device opened without blocking is refused
  // rather than read.
  if (!S_ISREG(info.st_mode))
    return StoreError{StoreError::Kind::Failed, "Not a regular file: " + file.string()};
  if (auto error = checkOwnership(fd.get(), file))
    return *error;
  const auto tooLong = [&] { return StoreError{StoreError::Kind::Damaged, "Too long: " + file.string()}; };
  // The size from fstat refuses a long file before reading; the check in the loop still catches a
  // file that grows while it is read.
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes)
    return tooLong();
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
    // content never exceeds maxBytes, so the subtraction cannot wrap: with maxBytes 10 and 8 bytes
    // read, a further chunk of 3 is refused.
    if (static_cast<std::size_t>(got) > maxBytes - content.size())
      return tooLong();
    content.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return content;
}

std::optional<StoreError> PrivateFolder::replaceFile(std::string_view name, std::string_view content) const {
  StoreResult<FileDescriptor> folder = openPrepared();
  if (auto* error = std::get_if<StoreError>(&folder))
    return std::move(*error);
  // The descriptor inside folder stays open for the whole of placeInFolder, which works relative
  // to it.
  return placeInFolder(std::get<FileDescriptor>(folder).get(), path_, name, content, Placing::Replace);
}

std::optional<StoreError> PrivateFolder::createFile(std::string_view name, std::string_view content) const {
  StoreResult<FileDescriptor> folder = openPrepared();
  if (auto* error = std::get_if<StoreError>(&folder))
    return std::move(*error);
  return placeInFolder(std::get<FileDescriptor>(folder).get(), path_, name, content, Placing::CreateOnly);
}

std::optional<StoreError> PrivateFolder::removeFile(std::string_view name) const {
  const std::filesystem::path file = path_ / name;
  StoreResult<FileDescriptor> folder = openFolder(path_);
  if (auto* error = std::get_if<StoreError>(&folder))
    return error->kind == StoreError::Kind::NotFound ? std::nullopt : std::optional<StoreError>(*error);
  const std::string leaf(name);
  if (::unlinkat(std::get<FileDescriptor>(folder).get(), leaf.c_str(), 0) == 0 || errno == ENOENT)
    return std::nullopt;
  return failed("Cannot remove", file, errno);
}

StoreResult<FileDescriptor> PrivateFolder::lock(std::string_view name, Wait wait) const {
  StoreResult<FileDescriptor> folder = openPrepared();
  if (auto* error = std::get_if<StoreError>(&folder))
    return std::move(*error);
  const std::filesystem::path file = path_ / name;
  const std::string leaf(name);
  // O_CREAT makes the lock file when missing, with 0600 before the umask; O_NOFOLLOW refuses a
  // link at that name.
  FileDescriptor fd(::openat(std::get<FileDescriptor>(folder).get(), leaf.c_str(),
                             O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  if (!fd.isOpen())
    return failed("Cannot open", file, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return StoreError{StoreError::Kind::Failed, "Not a regular file: " + file.string()};
  if (auto error = checkOwnership(fd.get(), file))
    return *error;
  // flock locks belong to this open descriptor and are released when it closes, which is how the
  // returned descriptor holds the lock. Only LOCK_NB yields EWOULDBLOCK; a blocking wait cut short
  // by a signal is restarted.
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
