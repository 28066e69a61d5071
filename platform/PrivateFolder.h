#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileDescriptor.h"
#include "platform/StoreError.h"

namespace farrowcast {

// A folder only its owner may enter (0700), marked with a CACHEDIR.TAG so that backups leave it out,
// whose files (0600) are replaced atomically: a reader sees the old content or the new, never a mix.
// File names are plain names inside the folder. Every failure comes back as a StoreError.
class PrivateFolder final {
 public:
  static constexpr const char* kCacheDirTagName = "CACHEDIR.TAG";
  static constexpr const char* kCacheDirTagSignature = "Signature: 8a477f597d28d172789f06886806bc55";

  enum class Wait { Block, DontBlock };

  explicit PrivateFolder(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }

  // Creates the folder and any missing parents (0700), narrows an existing folder to 0700 and writes the
  // tag when missing.
  std::optional<StoreError> prepare() const;
  // The bytes of a regular file. NotFound only when nothing is there; a link, a FIFO, a folder or a read
  // that fails is Failed. Never waits on a FIFO or device.
  StoreResult<std::string> readFile(std::string_view name) const;
  // Writes a temporary file beside the target, syncs it, renames it over the target and syncs the
  // folder: never writes the target in place, and replaces a link there rather than following it.
  // Prepares the folder first.
  std::optional<StoreError> replaceFile(std::string_view name, std::string_view content) const;
  // As replaceFile, but only when nothing is there yet (AlreadyExists otherwise): the file appears whole.
  std::optional<StoreError> createFile(std::string_view name, std::string_view content) const;
  // Removes the file if present.
  std::optional<StoreError> removeFile(std::string_view name) const;
  // An exclusive lock, across processes, on the named lock file (made when missing), held while the
  // returned descriptor stays open. With DontBlock, a lock held elsewhere gives AlreadyExists.
  StoreResult<FileDescriptor> lock(std::string_view name, Wait wait = Wait::Block) const;

 private:
  std::filesystem::path path_;
};

}  // namespace farrowcast
