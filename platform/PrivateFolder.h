#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace farrowcast {

// A folder only its owner may enter (0700), marked with a CACHEDIR.TAG so that backups leave it out,
// whose files (0600) are replaced atomically: a reader sees the old content or the new, never a mix.
// File names are plain names inside the folder.
class PrivateFolder final {
 public:
  static constexpr const char* kCacheDirTagName = "CACHEDIR.TAG";
  static constexpr const char* kCacheDirTagSignature = "Signature: 8a477f597d28d172789f06886806bc55";

  explicit PrivateFolder(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }

  // Creates the folder and any missing parents (0700), narrows an existing folder to 0700 and writes the
  // tag when missing. Returns the failure's description, or nothing on success.
  std::optional<std::string> prepare() const;
  // The file's bytes; nothing when it is missing or cannot be read.
  std::optional<std::string> readFile(std::string_view name) const;
  // Writes a temporary file beside the target, syncs it, renames it over the target and syncs the
  // folder. Prepares the folder first. Returns the failure's description, or nothing on success.
  std::optional<std::string> replaceFile(std::string_view name, std::string_view content) const;
  // Removes the file if present; true unless it exists and could not be removed.
  bool removeFile(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace farrowcast
