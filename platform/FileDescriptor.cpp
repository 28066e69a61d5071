/*
 * Closes the owned descriptor when it is destroyed, when another is moved over it, or on demand,
 * and resets it to -1 so it is never closed twice.
 */
#include "platform/FileDescriptor.h"

#include <unistd.h>

#include <cerrno>

namespace farrowcast {

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0)
    ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int FileDescriptor::close() {
  if (fd_ < 0)
    return 0;
  const int result = ::close(fd_);
  fd_ = -1;
  // The descriptor counts as gone even when close fails.
  return result == 0 ? 0 : errno;
}

}  // namespace farrowcast
