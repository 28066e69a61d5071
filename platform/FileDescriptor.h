#pragma once

namespace farrowcast {

// Owns an open file descriptor and closes it when it goes out of scope; -1 holds nothing. Closing a
// descriptor also ends a lock taken through it.
class FileDescriptor final {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  // Closes now and gives the error close reports, 0 on success.
  int close();

 private:
  int fd_ = -1;
};

}  // namespace farrowcast
