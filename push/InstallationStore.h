#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PrivateFolder.h"
#include "push/StoredRecord.h"

namespace farrowcast {

class Log;

// The installation identifier and the stored installation record, kept in a private folder. Each file
// records the application identifier it was written under; a file that is missing, damaged, truncated,
// of the wrong shape or written under another application reads as nothing stored. Not locked: the
// backend client serialises its calls.
class InstallationStore final {
 public:
  static constexpr const char* kIdentifierFileName = "installation-id.json";
  static constexpr const char* kRecordFileName = "installation.json";

  InstallationStore(std::filesystem::path folder, std::string applicationId, Log& log);

  // Removes both files when either was written under another application identifier.
  void discardIfWrittenForAnotherApplication();

  // The identifier exactly as stored: a UUID in canonical text form.
  std::optional<std::string> loadInstallationId() const;
  bool storeInstallationId(std::string_view installationId);

  std::optional<StoredRecord> loadRecord() const;
  bool storeRecord(const StoredRecord& record);

  // Reads an identifier file's text; exposed for tests and the fuzzer.
  static std::optional<std::string> installationIdFromFileText(std::string_view text,
                                                               std::string_view applicationId);
  static std::string installationIdFileText(std::string_view installationId, std::string_view applicationId);
  // Whether the text is a UUID in canonical 8-4-4-4-12 form, hexadecimal digits of either case.
  static bool isUuid(std::string_view text);

 private:
  bool store(const char* name, std::string_view content);

  PrivateFolder folder_;
  std::string applicationId_;
  Log& log_;
};

}  // namespace farrowcast
