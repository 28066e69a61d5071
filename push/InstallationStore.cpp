/*
 * Stores the installation identifier and the installation record as files in a private folder,
 * tagging each with the application identifier. It also provides two lock files: one for general
 * access and one for the creation of a record. Loading checks the tag and the contents, and
 * reports a mismatch as damage. Failed writes are logged and returned to the caller.
 * discardIfWrittenForAnotherApplication removes both files when either names a different
 * application.
 */
#include "push/InstallationStore.h"

#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace farrowcast {
namespace {

constexpr const char* kApplicationId = "applicationId";
constexpr const char* kInstallationId = "installationId";

}  // namespace

InstallationStore::InstallationStore(std::filesystem::path folder, std::string applicationId, Log& log)
    : folder_(std::move(folder)), applicationId_(std::move(applicationId)), log_(log) {}

StoreResult<FileDescriptor> InstallationStore::lock() const {
  return folder_.lock(kLockFileName);
}

StoreResult<FileDescriptor> InstallationStore::lockCreation(PrivateFolder::Wait wait) const {
  return folder_.lock(kCreationLockFileName, wait);
}

void InstallationStore::discardIfWrittenForAnotherApplication() {
  bool stale = false;
  // A missing file is skipped. Any other read failure logs and returns at once, so nothing is
  // removed while a file's origin is unknown.
  for (const char* name : {kIdentifierFileName, kRecordFileName}) {
    const auto read = folder_.readFile(name);
    if (const auto* error = std::get_if<StoreError>(&read)) {
      if (error->kind == StoreError::Kind::NotFound)
        continue;
      log_.write("Could not read " + std::string(name) + ": " + error->reason);
      return;
    }
    const auto writtenFor = StoredRecord::applicationIdOf(std::get<std::string>(read));
    // A file whose application identifier can't be read does not count as stale.
    stale = stale || (writtenFor && *writtenFor != applicationId_);
  }
  if (!stale)
    return;
  for (const char* name : {kIdentifierFileName, kRecordFileName}) {
    if (const auto error = folder_.removeFile(name))
      log_.write("Could not discard " + (folder_.path() / name).string() + ": " + error->reason);
  }
}

StoreResult<std::string> InstallationStore::loadInstallationId() const {
  auto read = folder_.readFile(kIdentifierFileName);
  if (std::holds_alternative<StoreError>(read))
    return read;
  // A file that doesn't parse, names another application or holds no well-formed identifier is
  // reported as Damaged rather than passing on its read error.
  if (auto identifier = installationIdFromFileText(std::get<std::string>(read), applicationId_))
    return std::move(*identifier);
  return StoreError{StoreError::Kind::Damaged,
                    "No installation identifier in " + std::string(kIdentifierFileName)};
}

std::optional<StoreError> InstallationStore::createInstallationId(std::string_view installationId) {
  auto error =
      folder_.createFile(kIdentifierFileName, installationIdFileText(installationId, applicationId_));
  // createFile refuses an existing file, so when two callers race only one identifier is written.
  if (error && error->kind == StoreError::Kind::AlreadyExists)
    return error;  // not a failure to log: the caller reads the one that is there
  return logged(kIdentifierFileName, std::move(error));
}

std::optional<StoreError> InstallationStore::storeInstallationId(std::string_view installationId) {
  return logged(
      kIdentifierFileName,
      folder_.replaceFile(kIdentifierFileName, installationIdFileText(installationId, applicationId_)));
}

StoreResult<StoredRecord> InstallationStore::loadRecord() const {
  const auto read = folder_.readFile(kRecordFileName);
  if (const auto* error = std::get_if<StoreError>(&read))
    return *error;
  if (auto record = StoredRecord::fromFileText(std::get<std::string>(read), applicationId_))
    return std::move(*record);
  return StoreError{StoreError::Kind::Damaged, "No installation record in " + std::string(kRecordFileName)};
}

std::optional<StoreError> InstallationStore::storeRecord(const StoredRecord& record) {
  return logged(kRecordFileName, folder_.replaceFile(kRecordFileName, record.toFileText(applicationId_)));
}

// The error is passed through unchanged, so callers can both log and react to it.
std::optional<StoreError> InstallationStore::logged(const char* name, std::optional<StoreError> error) {
  if (error)
    log_.write("Could not store " + std::string(name) + ": " + error->reason);
  return error;
}

std::optional<std::string> InstallationStore::installationIdFromFileText(std::string_view text,
                                                                         std::string_view applicationId) {
  // With exceptions off, malformed text parses to a discarded value, which fails the object check
  // below.
  const auto file = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (!file.is_object())
    return std::nullopt;
  const auto application = file.find(kApplicationId);
  const auto identifier = file.find(kInstallationId);
  if (application == file.end() || !application->is_string() ||
      application->get_ref<const std::string&>() != applicationId || identifier == file.end() ||
      !identifier->is_string() || !isUuid(identifier->get_ref<const std::string&>()))
    return std::nullopt;
  return identifier->get<std::string>();
}

std::string InstallationStore::installationIdFileText(std::string_view installationId,
                                                      std::string_view applicationId) {
  const nlohmann::json file = {{kApplicationId, applicationId}, {kInstallationId, installationId}};
  // The text is compact and ends with a newline. Invalid UTF-8 is replaced rather than throwing.
  return file.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// This accepts 8-4-4-4-12 hexadecimal groups in either case, for example
// "00000000-0000-0000-0000-00000000000a"; it does not check the version or the variant.
bool InstallationStore::isUuid(std::string_view text) {
  if (text.size() != 36)
    return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-')
        return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

}  // namespace farrowcast
