#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PrivateFolder.h"
#include "platform/StoreError.h"
#include "push/StoredRecord.h"

namespace farrowcast {

class Log;

// The installation identifier and the stored installation record, kept in a private folder. Each file
// records the application identifier it was written under. Reads tell "not there" (NotFound) from a file
// that holds nothing this store wrote for this application (Damaged: truncated, of the wrong shape, of
// another application) and from a file that could not be read (Failed); only the first two mean that
// nothing is stored. Other processes of the app share the folder: lock() keeps them out.
class InstallationStore final {
 public:
  static constexpr const char* kIdentifierFileName = "installation-id.json";
  static constexpr const char* kRecordFileName = "installation.json";
  static constexpr const char* kLockFileName = "installation.lock";
  static constexpr const char* kCreationLockFileName = "installation-creation.lock";

  InstallationStore(std::filesystem::path folder, std::string applicationId, Log& log);

  // Held, across processes, around every read-then-write of the identifier and the record.
  StoreResult<FileDescriptor> lock() const;
  // Held, across processes, while a record is being created on the backend; long-lived, so kept apart.
  StoreResult<FileDescriptor> lockCreation(PrivateFolder::Wait wait) const;

  // Removes both files when either was written under another application identifier; a file that cannot
  // be read leaves both alone.
  void discardIfWrittenForAnotherApplication();

  // The identifier exactly as stored: a UUID in canonical text form.
  StoreResult<std::string> loadInstallationId() const;
  // Only when no identifier file is there (AlreadyExists otherwise); the file appears whole.
  std::optional<StoreError> createInstallationId(std::string_view installationId);
  // Replaces whatever is there.
  std::optional<StoreError> storeInstallationId(std::string_view installationId);

  StoreResult<StoredRecord> loadRecord() const;
  std::optional<StoreError> storeRecord(const StoredRecord& record);

  // Reads an identifier file's text; exposed for tests and the fuzzer.
  static std::optional<std::string> installationIdFromFileText(std::string_view text,
                                                               std::string_view applicationId);
  static std::string installationIdFileText(std::string_view installationId, std::string_view applicationId);
  // Whether the text is a UUID in canonical 8-4-4-4-12 form, hexadecimal digits of either case.
  static bool isUuid(std::string_view text);

 private:
  std::optional<StoreError> logged(const char* name, std::optional<StoreError> error);

  PrivateFolder folder_;
  std::string applicationId_;
  Log& log_;
};

}  // namespace farrowcast
