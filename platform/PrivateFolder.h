#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileDescriptor.h"
#include "platform/StoreError.h"

namespace farrowcast {

// A folder only its owner may enter (0700), marked with a CACHEDIR.TAG so that backups leave it out (unless
// told they keep it),
// whose files (0600) are replaced atomically: a reader sees the old content or the new, never a mix.
// File names are plain names inside the folder. The folder and every file read, written or locked in it
// must be the user's and writable by no one else (checked on what was opened): anything else is neither
// read nor written, since another user could have placed or changed it. Every failure comes back as a
// StoreError.
class PrivateFolder final {
 public:
  static constexpr const char* kCacheDirTagName = "CACHEDIR.TAG";
  static constexpr const char* kCacheDirTagSignature = "Signature: 8a477f597d28d172789f06886806bc55";

  enum class Wait { Block, DontBlock };
  // Whether the folder is tagged to be left out of backups (caches and device data are; preferences not).
  enum class Backups { Excluded, Included };

  explicit PrivateFolder(std::filesystem::path path, Backups backups = Backups::Excluded);

  const std::filesystem::path& path() const { return path_; }

  // Creates the folder and any missing parents (0700), narrows an existing folder of the user's that others
  // cannot write to 0700 and writes the tag when missing.
  std::optional<StoreError> prepare() const;
  // The bytes of a regular file. NotFound only when nothing is there; a link, a FIFO, a folder, a file or
  // folder that is not the user's or that others can write, or a read that fails is Failed. Never waits on
  // a FIFO or device. A file longer than maxBytes is Damaged, and no more of it is read.
  StoreResult<std::string> readFile(std::string_view name, std::size_t maxBytes = SIZE_MAX) const;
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
  // The prepared folder, opened and checked, for operations relative to it.
  StoreResult<FileDescriptor> openPrepared() const;

  std::filesystem::path path_;
  Backups backups_;
};

}  // namespace farrowcast
