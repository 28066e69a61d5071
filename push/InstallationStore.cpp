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

void InstallationStore::discardIfWrittenForAnotherApplication() {
  bool stale = false;
  for (const char* name : {kIdentifierFileName, kRecordFileName}) {
    if (const auto text = folder_.readFile(name)) {
      const auto writtenFor = StoredRecord::applicationIdOf(*text);
      stale = stale || (writtenFor && *writtenFor != applicationId_);
    }
  }
  if (!stale)
    return;
  for (const char* name : {kIdentifierFileName, kRecordFileName}) {
    if (!folder_.removeFile(name))
      log_.write("Could not discard " + (folder_.path() / name).string());
  }
}

std::optional<std::string> InstallationStore::loadInstallationId() const {
  const auto text = folder_.readFile(kIdentifierFileName);
  if (!text)
    return std::nullopt;
  return installationIdFromFileText(*text, applicationId_);
}

bool InstallationStore::storeInstallationId(std::string_view installationId) {
  return store(kIdentifierFileName, installationIdFileText(installationId, applicationId_));
}

std::optional<StoredRecord> InstallationStore::loadRecord() const {
  const auto text = folder_.readFile(kRecordFileName);
  if (!text)
    return std::nullopt;
  return StoredRecord::fromFileText(*text, applicationId_);
}

bool InstallationStore::storeRecord(const StoredRecord& record) {
  return store(kRecordFileName, record.toFileText(applicationId_));
}

std::optional<std::string> InstallationStore::installationIdFromFileText(std::string_view text,
                                                                         std::string_view applicationId) {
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
  return file.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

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

bool InstallationStore::store(const char* name, std::string_view content) {
  if (const auto error = folder_.replaceFile(name, content)) {
    log_.write("Could not store " + std::string(name) + ": " + *error);
    return false;
  }
  return true;
}

}  // namespace farrowcast
